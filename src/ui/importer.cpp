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

void Importer::start(std::filesystem::path video, std::filesystem::path root, std::function<void(Result)> done) {
    auto slot = workers_.emplace(workers_.end());
    *slot = std::jthread([this, slot, video = std::move(video), root = std::move(root),
                          done = std::move(done)](std::stop_token stop) {
        Result result;
        try {
            result = ProjectStore::makeProject(video, root, false, std::nullopt, stop);
        } catch (const Cancelled&) {
            return;  // the importer is going away: nobody waits for the result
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
