#include "editor/preview_media_queue.h"

#include "editor/background.h"
#include "model/cache_budget.h"
#include "model/error.h"
#include "model/files.h"

#include <QMetaObject>

#include <atomic>
#include <chrono>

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
    // What a copy may take: the rest of the cache and the budget.
    struct Room {
        std::uint64_t others = 0, budget = 0;
    };

    PreviewMediaQueue* q;
    fs::path root;
    fs::path cache;
    PreviewMedia::Settings settings;
    std::map<std::string, double> progress;  // [main] queued or being made
    std::set<std::string> noRoom;            // [main] not made for want of room
    std::uint64_t cacheBytes = 0, budgetBytes = 0;  // [main] as last measured
    std::atomic<std::uint64_t> chosenBudget{0};

    // Shared with the worker, guarded by m.
    std::mutex m;
    std::condition_variable_any wake;
    std::deque<Entry> pending;
    std::optional<std::string> running;  // the project whose copy is being made
    std::stop_source runningStop;
    std::set<std::string> forgotten;     // forgotten while being made: removed once stopped
    std::map<std::string, int> open;     // projects open in an editor, how many times

    // Last, so that it is stopped and joined before anything it uses goes.
    std::jthread thread;

    // The projects whose files are kept whatever the budget says: the open
    // ones and `also`.
    std::set<std::string> kept(const std::string& also) {
        std::set<std::string> keep{also};
        std::lock_guard lock(m);
        for (const auto& [id, count] : open) keep.insert(id);
        return keep;
    }

    // On the worker, before a copy: removes what the plan says to make room
    // for it, and returns what it may take, or nothing when it does not fit.
    std::optional<Room> makeRoom(const Entry& e, const std::string& key) {
        std::uint64_t need = 1;
        try {
            need = std::max<std::uint64_t>(PreviewMedia::expectedBytes(VideoPipeline::info(e.video)), 1);
        } catch (const std::exception&) {
            // make() says what is wrong with the video, and records it.
        }
        const CacheBudget::Contents contents = CacheBudget::scan(cache);
        const auto free = CacheBudget::freeBytes(cache);
        if (!free) return std::nullopt;
        const std::uint64_t budget = CacheBudget::budget(chosenBudget, *free, contents.total());
        // Only projects opened before this one make room for it: a project
        // that appeared in the library and was never opened takes no copy
        // from one the user works on.
        std::set<std::string> keep = kept(key);
        long long mine = 0;
        for (const CacheBudget::Holding& h : contents.projects)
            if (h.project == key) mine = h.opened;
        for (const CacheBudget::Holding& h : contents.projects)
            if (h.opened > mine) keep.insert(h.project);
        const CacheBudget::Plan plan = CacheBudget::plan(contents, need, budget, *free, keep);
        CacheBudget::remove(contents, plan.remove);
        if (!plan.start) return std::nullopt;
        std::uint64_t others = contents.total() - contents.of(key);
        for (const std::string& gone : plan.remove) others -= contents.of(gone);
        return Room{others, budget};
    }

    void run(std::stop_token stop) {
        runAtIdlePriority();  // the decoder's and the encoder's threads inherit it
        for (;;) {
            Entry e;
            std::stop_source jobStop;
            {
                std::unique_lock lock(m);
                if (!wake.wait(lock, stop, [&] { return !pending.empty(); })) return;
                e = pending.front();
                pending.pop_front();
                running = e.project.text();
                runningStop = std::stop_source();
                jobStop = runningStop;
            }
            const std::string key = e.project.text();
            const fs::path folder = PreviewMedia::folder(root, key);
            bool ok = false;
            std::atomic<bool> outOfRoom = false;
            std::optional<Room> room = makeRoom(e, key);
            if (!room) outOfRoom = true;
            if (room) {
                std::stop_callback forward(stop, [&] { jobStop.request_stop(); });
                auto lastLook = std::chrono::steady_clock::now();
                try {
                    PreviewMedia::make(e.video, folder, jobStop.get_token(), [&, this, key](double f) {
                        // The copy as it grows, a few times a second: stopped
                        // before it takes the cache past its budget or the
                        // disk under 2 GB free.
                        const auto now = std::chrono::steady_clock::now();
                        if (now - lastLook > std::chrono::milliseconds(250)) {
                            lastLook = now;
                            const auto free = CacheBudget::freeBytes(cache);
                            if (!free || !CacheBudget::mayGrow(room->others, CacheBudget::bytesUnder(folder), room->budget, *free)) {
                                outOfRoom = true;
                                jobStop.request_stop();
                            }
                        }
                        QMetaObject::invokeMethod(
                            q,
                            [this, key, f] {
                                auto it = progress.find(key);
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
                running.reset();
                gone = forgotten.erase(key) > 0;
            }
            if (gone) PreviewMedia::remove(folder);
            // Quitting: what was begun is picked up at the next start.
            if (stop.stop_requested()) return;
            const bool short_ = outOfRoom;
            if (short_) qWarning("No room for the preview copy of %s, so the preview plays from the video itself",
                                 e.video.c_str());
            QMetaObject::invokeMethod(
                q,
                [this, key, ok, short_] {
                    if (!progress.erase(key)) return;  // forgotten meanwhile
                    if (short_) noRoom.insert(key);
                    const QString id = QString::fromStdString(key);
                    emit q->progressChanged(id);
                    emit q->finished(id, ok);
                    q->measure();
                },
                Qt::QueuedConnection);
        }
    }
};

PreviewMediaQueue::PreviewMediaQueue(fs::path root, PreviewMedia::Settings settings, QObject* parent, fs::path cache)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    d->cache = !cache.empty() ? std::move(cache) : root.empty() ? files::programCache() : root;
    d->root = root.empty() ? PreviewMedia::defaultRoot() : std::move(root);
    d->settings = std::move(settings);
    d->thread = std::jthread([this](std::stop_token stop) { d->run(stop); });
}

PreviewMediaQueue::~PreviewMediaQueue() {
    // Wakes a waiting worker and stops a running job; the join then lasts until make gives up. The
    // folder stays for resume.
    d->thread.request_stop();
    if (d->thread.joinable()) d->thread.join();
}

const fs::path& PreviewMediaQueue::root() const { return d->root; }
const fs::path& PreviewMediaQueue::cache() const { return d->cache; }

void PreviewMediaQueue::setBudget(std::uint64_t bytes) { d->chosenBudget = bytes; }

void PreviewMediaQueue::opened(const Uuid& project) {
    const std::string key = project.text();
    CacheBudget::markOpened(d->cache, key);
    std::lock_guard lock(d->m);
    ++d->open[key];
}

void PreviewMediaQueue::closed(const Uuid& project) {
    std::lock_guard lock(d->m);
    auto it = d->open.find(project.text());
    if (it != d->open.end() && --it->second <= 0) d->open.erase(it);
}

bool PreviewMediaQueue::noRoom(const Uuid& project) const { return d->noRoom.contains(project.text()); }
std::uint64_t PreviewMediaQueue::cacheBytes() const { return d->cacheBytes; }
std::uint64_t PreviewMediaQueue::budgetBytes() const { return d->budgetBytes; }

void PreviewMediaQueue::measure() {
    CacheBudget::Contents contents = CacheBudget::scan(d->cache);
    const std::uint64_t free = CacheBudget::freeBytes(d->cache).value_or(0);
    const std::uint64_t budget = CacheBudget::budget(d->chosenBudget, free, contents.total());
    std::set<std::string> keep = d->kept({});
    {
        std::lock_guard lock(d->m);
        if (d->running) keep.insert(*d->running);  // its own guard keeps it in the budget
    }
    const CacheBudget::Plan plan = CacheBudget::plan(contents, 0, budget, free, keep);
    if (!plan.remove.empty()) {
        CacheBudget::remove(contents, plan.remove);
        contents = CacheBudget::scan(d->cache);
    }
    d->cacheBytes = contents.total();
    d->budgetBytes = budget;
    emit cacheChanged();
}

void PreviewMediaQueue::clear() {
    const std::set<std::string> keep = d->kept({});
    for (const CacheBudget::Holding& h : CacheBudget::scan(d->cache).projects)
        if (!keep.contains(h.project))
            if (auto id = Uuid::parse(h.project)) forget(*id);
    CacheBudget::clear(d->cache, keep);
    measure();
}

std::optional<fs::path> PreviewMediaQueue::ready(const Uuid& project, const fs::path& video) const {
    return PreviewMedia::find(PreviewMedia::folder(d->root, project.text()), video);
}

void PreviewMediaQueue::want(const Uuid& project, const fs::path& video) {
    const std::string key = project.text();
    if (d->progress.contains(key)) return;
    d->noRoom.erase(key);
    const fs::path folder = PreviewMedia::folder(d->root, key);
    if (PreviewMedia::state(folder, video) != PreviewMedia::State::missing) return;
    try {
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
