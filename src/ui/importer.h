// The importer turns a video file into a new project folder off the main
// thread: ProjectStore::makeProject copies and probes the file, which can
// take seconds for a large video, and the window must keep drawing
// meanwhile. Several imports may run at once; each reports exactly once.
//
// Destroying the importer (the program quits) stops the imports under way:
// each copy ends within a fraction of a second and leaves no project folder.
// cancel() does the same for the user, and each import then reports that it
// was cancelled.
//
// Threading: an Importer lives on the main thread, start() is called there
// and `done` is called there. Every worker thread is owned by the importer
// and stopped and joined when it is destroyed, before its queued reports are
// discarded with it, so a report never reaches a destroyed receiver.
#pragma once

#include "model/project.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <variant>

namespace orvana {

class Importer : public QObject {
    Q_OBJECT
public:
    // The new project, the message the user sees, or nothing: cancelled.
    using Result = std::variant<Project, std::string, std::monostate>;
    // How far a copy is, 0…1, on the main thread; called when the percent changes.
    using Progress = std::function<void(double)>;

    explicit Importer(QObject* parent = nullptr);
    ~Importer() override;

    // Copies `video` into a new project folder under `root`. `done` runs on
    // the main thread with the result, unless the importer is gone by then.
    void start(std::filesystem::path video, std::filesystem::path root, std::function<void(Result)> done,
               Progress progress = {});
    [[nodiscard]] int running() const { return static_cast<int>(workers_.size()); }
    // Stops every import under way; each reports cancelled (its folder removed).
    void cancel();

private:
    std::list<std::jthread> workers_;  // main thread only
};

}  // namespace orvana
