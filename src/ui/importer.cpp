#include "ui/importer.h"

#include "library/store.h"
#include "model/error.h"

#include <QMetaObject>

namespace orvana {

Importer::Importer(QObject* parent) : QObject(parent) {}

Importer::~Importer() {
    // Each worker is asked to stop (a copy ends within a fraction of a
    // second and its half-made project folder is removed), then joined.
    // Joining here, while this object still exists, means no worker can
    // post to it afterwards; the reports still queued die with it.
    for (std::jthread& worker : workers_) worker.request_stop();
    workers_.clear();
}

void Importer::cancel() {
    for (std::jthread& worker : workers_) worker.request_stop();
}

void Importer::start(std::filesystem::path video, std::filesystem::path root, std::function<void(Result)> done,
                     Progress progress) {
    auto slot = workers_.emplace(workers_.end());
    *slot = std::jthread([this, slot, video = std::move(video), root = std::move(root), done = std::move(done),
                          progress = std::move(progress)](std::stop_token stop) {
        Result result;
        int percent = -1;  // this thread's: the last one posted
        auto copied = [&](std::uint64_t bytes, std::uint64_t total) {
            const int now = total > 0 ? static_cast<int>(bytes * 100 / total) : 100;
            if (!progress || now == percent) return;
            percent = now;
            QMetaObject::invokeMethod(this, [progress, now] { progress(now / 100.0); }, Qt::QueuedConnection);
        };
        try {
            result = ProjectStore::makeProject(video, root, false, std::nullopt, stop, copied);
        } catch (const Cancelled&) {
            result = std::monostate{};  // the user's cancel; or the importer is going away and nobody hears it
        } catch (const CaptionError& e) {
            result = e.message();
        } catch (const std::exception& e) {
            result = std::string(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, slot, done, result = std::move(result)]() mutable {
                // The worker has finished its work; joining it is immediate.
                workers_.erase(slot);
                done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace orvana
