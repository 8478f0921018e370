// The queue of preview media to make: one copy at a time, on a thread of
// its own at a lower CPU priority than the window and the player, so that
// making a copy never takes time from what the user is doing. A project is
// queued when it is opened (or appears in the library) without a copy of
// its video as it is now, picked up again at the next start when the
// application quit before its copy was made, and dropped (its copy
// removed) when it is deleted. A copy that cannot be made is told to the
// log only: the preview plays from the source as before.
//
// Every copy keeps to the cache budget (model/cache_budget.h) of the cache
// folder: before a copy is begun the least recently opened projects' files
// there make room for it, never those of a project open now or opened
// more recently than the copy's own (a project never opened makes room
// only among others never opened); a copy that
// would not fit the budget, or would leave the disk under 2 GB free, is
// not begun, and one that grows past either is stopped and removed. Either
// way noRoom() tells of it, and the preview plays from the source.
//
// Threading: a PreviewMediaQueue lives on the main thread; every public
// function is called there and every signal is emitted there. Its worker
// thread is stopped and joined when it is destroyed.
#pragma once

#include "model/project.h"
#include "video/preview_media.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace orvana {

class PreviewMediaQueue : public QObject {
    Q_OBJECT
    // For Settings: cacheBytes() and budgetBytes(), in bytes.
    Q_PROPERTY(double cacheBytes READ cacheBytesValue NOTIFY cacheChanged)
    Q_PROPERTY(double budgetBytes READ budgetBytesValue NOTIFY cacheChanged)

public:
    // Keeps the copies under `root` (PreviewMedia::defaultRoot() when
    // empty). The cache whose budget they keep to is `cache`: by default
    // files::programCache() for the default root, else `root` itself.
    explicit PreviewMediaQueue(std::filesystem::path root = {}, PreviewMedia::Settings settings = {},
                               QObject* parent = nullptr, std::filesystem::path cache = {});
    ~PreviewMediaQueue() override;

    [[nodiscard]] const std::filesystem::path& root() const;
    [[nodiscard]] const std::filesystem::path& cache() const;

    // The budget the user chose, in bytes; 0 (the default): the smaller of
    // 20 GB and a quarter of the room the cache may use. Kept from the next
    // copy on, and at once by measure().
    void setBudget(std::uint64_t bytes);

    // The projects open in an editor: their files are never removed to make
    // room, and opening one makes it the most recently opened.
    void opened(const Uuid& project);
    void closed(const Uuid& project);

    // Whether the project's copy was not made, or stopped, for want of room
    // in the budget or on the disk (until it is wanted again).
    [[nodiscard]] bool noRoom(const Uuid& project) const;

    // What the cache holds, and the budget in force, as last measured.
    [[nodiscard]] std::uint64_t cacheBytes() const;
    [[nodiscard]] std::uint64_t budgetBytes() const;
    // Measures the cache again and removes what the budget no longer
    // allows (after the budget was lowered); tells cacheChanged.
    Q_INVOKABLE void measure();
    // Removes every project's files from the cache but those of the open
    // projects (a copy being made for another is stopped first), then
    // measures; tells cacheChanged.
    Q_INVOKABLE void clear();
    [[nodiscard]] double cacheBytesValue() const { return static_cast<double>(cacheBytes()); }
    [[nodiscard]] double budgetBytesValue() const { return static_cast<double>(budgetBytes()); }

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
    // cacheBytes() or budgetBytes() changed.
    void cacheChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace orvana
