// The queue of preview media to make: one copy at a time, on a thread of
// its own at a lower CPU priority than the window and the player, so that
// making a copy never takes time from what the user is doing. A project is
// queued when it is opened (or appears in the library) without a copy of
// its video as it is now, picked up again at the next start when the
// application quit before its copy was made, and dropped (its copy
// removed) when it is deleted. A copy that cannot be made is told to the
// log only: the preview plays from the source as before.
//
// Threading: a PreviewMediaQueue lives on the main thread; every public
// function is called there and every signal is emitted there. Its worker
// thread is stopped and joined when it is destroyed.
#pragma once

#include "model/project.h"
#include "video/preview_media.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace orvana {

class PreviewMediaQueue : public QObject {
    Q_OBJECT

public:
    // Keeps the copies under `root` (PreviewMedia::defaultRoot() when empty).
    explicit PreviewMediaQueue(std::filesystem::path root = {}, PreviewMedia::Settings settings = {},
                               QObject* parent = nullptr);
    ~PreviewMediaQueue() override;

    [[nodiscard]] const std::filesystem::path& root() const;

    // The copy of the project's video when it is ready for the video as it
    // is now.
    [[nodiscard]] std::optional<std::filesystem::path> ready(const Uuid& project,
                                                             const std::filesystem::path& video) const;
    // Queues the project's copy unless it is ready, cannot be made from
    // this video, or is queued already.
    void want(const Uuid& project, const std::filesystem::path& video);
    // Stops making the project's copy, takes it off the queue and removes
    // what was made of it.
    void forget(const Uuid& project);
    // At start: queues again the projects whose copies a earlier run began
    // or queued but did not finish. `videos` are the library's projects
    // with their video files.
    void resume(const std::vector<std::pair<Uuid, std::filesystem::path>>& videos);

    // How far the project's copy is (0 while it waits its turn), or nothing
    // when it is not queued.
    [[nodiscard]] std::optional<double> progress(const Uuid& project) const;

signals:
    // progress(project) changed.
    void progressChanged(const QString& project);
    // The project's copy is ready (`ok`), or could not be made.
    void finished(const QString& project, bool ok);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace orvana
