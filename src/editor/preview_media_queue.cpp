/*
 * Makes preview copies one after another on a worker thread and reports to the main thread how far
 * each is. want enters a project in `progress` and `pending`; run takes it from `pending`, makes
 * the copy and posts progress and result back as queued calls, so `progress` needs no lock. The
 * other shared fields are used under `m`. forget removes a waiting project's folder itself, but
 * leaves that of a running one to the worker. At the next start, resume goes by the folders found
 * on disk.
 */
#include "editor/preview_media_queue.h"

#include "editor/background.h"
#include "model/error.h"

#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace orvana {

namespace fs = std::filesystem;

struct PreviewMediaQueue::Impl {
    struct Entry {
        Uuid project;
        fs::path video;
    };

    PreviewMediaQueue* q;
    fs::path root;
    PreviewMedia::Settings settings;
    // An entry makes want ignore a repeated request, and its absence makes late reports from the
    // worker void.
    std::map<std::string, double> progress;  // [main] queued or being made

    // Shared with the worker, guarded by m.
    std::mutex m;
    // The _any kind, because its wait can take the thread's stop token.
    std::condition_variable_any wake;
    std::deque<Entry> pending;
    std::optional<std::string> running;  // the project whose copy is being made
    // Fresh for each job, so that forget can stop one copy without ending the thread.
    std::stop_source runningStop;
    std::set<std::string> forgotten;     // forgotten while being made: removed once stopped

    // Last, so that it is stopped and joined before anything it uses goes.
    std::jthread thread;

    void run(std::stop_token stop) {
        runAtIdlePriority();  // the decoder's and the encoder's threads inherit it
        for (;;) {
            Entry e;
            std::stop_source jobStop;
            {
                std::unique_lock lock(m);
                // Returns false only on a stop with nothing pending. If entries still wait at a
                // stop, the loop goes on: the stop callback below fires as soon as it is built,
                // the job is asked to stop, and the check after it ends the thread.
                if (!wake.wait(lock, stop, [&] { return !pending.empty(); })) return;
                e = pending.front();
                pending.pop_front();
                // Set under the same lock as the pop, so forget finds the project either in
                // `pending` or in `running`, never between the two.
                running = e.project.text();
                runningStop = std::stop_source();
                // The copy shares its stop state with runningStop, so it can be used without the
                // lock.
                jobStop = runningStop;
            }
            const std::string key = e.project.text();
            const fs::path folder = PreviewMedia::folder(root, key);
            bool ok = false;
            {
                // Passes a stop of the whole thread on to the job, which otherwise listens only to
                // its own source.
                std::stop_callback forward(stop, [&] { jobStop.request_stop(); });
                try {
                    PreviewMedia::make(e.video, folder, jobStop.get_token(), [this, key](double f) {
                        QMetaObject::invokeMethod(
                            q,
                            [this, key, f] {
                                auto it = progress.find(key);
                                // A report that finds no entry must not create one, or a forgotten
                                // project would show as queued again.
                                if (it == progress.end()) return;
                                it->second = f;
                                emit q->progressChanged(QString::fromStdString(key));
                            },
                            Qt::QueuedConnection);
                    }, settings);
                    ok = true;
                } catch (const Cancelled&) {
                } catch (const std::exception& error) {
                    qWarning("The preview copy of %s could not be made, so the preview plays from the video itself: %s",
                             e.video.c_str(), error.what());
                }
            }
            bool gone = false;
            {
                std::lock_guard lock(m);
                // Cleared together with the look into `forgotten`: a forget before this lock
                // leaves the folder to the worker, one after it finds nothing running and removes
                // the folder itself.
                running.reset();
                gone = forgotten.erase(key) > 0;
            }
            // Waits until make has returned, so the folder does not go while the copy is being
            // written. It comes before the quit check, so that a forgotten project leaves no
            // folder for resume to find.
            if (gone) PreviewMedia::remove(folder);
            // Quitting: what was begun is picked up at the next start.
            if (stop.stop_requested()) return;
            // The entry goes before the signals: a slot that asks for progress gets nothing, and
            // one that calls want is not turned away as queued already.
            QMetaObject::invokeMethod(
                q,
                [this, key, ok] {
                    if (!progress.erase(key)) return;  // forgotten meanwhile
                    const QString id = QString::fromStdString(key);
                    emit q->progressChanged(id);
                    emit q->finished(id, ok);
                },
                Qt::QueuedConnection);
        }
    }
};

PreviewMediaQueue::PreviewMediaQueue(fs::path root, PreviewMedia::Settings settings, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    d->root = root.empty() ? PreviewMedia::defaultRoot() : std::move(root);
    d->settings = std::move(settings);
    // Started last, since run reads the fields set above from its first job on.
    d->thread = std::jthread([this](std::stop_token stop) { d->run(stop); });
}

PreviewMediaQueue::~PreviewMediaQueue() {
    // Wakes a waiting worker and stops a running job; the join then lasts until make gives up. The
    // folder stays for resume.
    d->thread.request_stop();
    if (d->thread.joinable()) d->thread.join();
}

const fs::path& PreviewMediaQueue::root() const { return d->root; }

std::optional<fs::path> PreviewMediaQueue::ready(const Uuid& project, const fs::path& video) const {
    return PreviewMedia::find(PreviewMedia::folder(d->root, project.text()), video);
}

void PreviewMediaQueue::want(const Uuid& project, const fs::path& video) {
    const std::string key = project.text();
    if (d->progress.contains(key)) return;
    const fs::path folder = PreviewMedia::folder(d->root, key);
    if (PreviewMedia::state(folder, video) != PreviewMedia::State::missing) return;
    try {
        // Done before anything is queued, so a failure leaves no entry behind and a later want can
        // try again.
        PreviewMedia::reserve(folder);
    } catch (const std::exception& error) {
        qWarning("No preview copy can be kept for %s: %s", video.c_str(), error.what());
        return;
    }
    d->progress[key] = 0;
    {
        std::lock_guard lock(d->m);
        d->pending.push_back({project, video});
    }
    d->wake.notify_all();
    emit progressChanged(QString::fromStdString(key));
}

// Under the lock, takes the project off `pending` and, if it is being made, marks it and asks its
// job to stop. It does not wait for the worker, so the window is not held up.
void PreviewMediaQueue::forget(const Uuid& project) {
    const std::string key = project.text();
    bool beingMade = false;
    {
        std::lock_guard lock(d->m);
        std::erase_if(d->pending, [&](const Impl::Entry& e) { return e.project == project; });
        if (d->running == key) {
            beingMade = true;
            d->forgotten.insert(key);
            d->runningStop.request_stop();
        }
    }
    if (!beingMade) PreviewMedia::remove(PreviewMedia::folder(d->root, key));
    if (d->progress.erase(key)) emit progressChanged(QString::fromStdString(key));
}

void PreviewMediaQueue::resume(const std::vector<std::pair<Uuid, fs::path>>& videos) {
    for (const auto& [project, video] : videos) {
        std::error_code ec;
        // The error code keeps an unreadable folder from throwing; it counts as not there. A
        // folder with a finished copy passes this test, but want then turns it away.
        if (fs::is_directory(PreviewMedia::folder(d->root, project.text()), ec)) want(project, video);
    }
}

std::optional<double> PreviewMediaQueue::progress(const Uuid& project) const {
    auto it = d->progress.find(project.text());
    if (it == d->progress.end()) return std::nullopt;
    return it->second;
}

}  // namespace orvana
