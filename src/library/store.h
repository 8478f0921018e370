// The library of projects on disk: one folder per project under a projects
// folder, named by the project's UUID, holding the project's own copy of
// the source video and its "project.json". The store lists the projects
// (newest change first), saves and deletes them, and makes new projects
// from video files. The folder name is the authority for a project's
// identity: whatever id a "project.json" says, the folder's UUID wins.
//
// Threading: a ProjectStore belongs to one thread (the application's main
// thread); every member function except makeProject runs there, and the
// change callback is called there. makeProject touches only the file system
// and the video probe, and may run on any thread.
//
// Listing and deleting fail silently: a project that cannot be read is left
// out, a delete that fails leaves the disk as it was. A save that fails
// leaves the old file whole and says why (SaveResult).
//
// Other programs (orvana-cli, a second window) may change a project while
// it is open here. Whoever writes a project reads it again just before,
// under the project's lock, and changes only what it means to change: a
// job writes through changeProjectFile(), an editor through save() with the
// value it last read, which refuses to write over a file that changed
// meanwhile.
#pragma once

#include "model/files.h"
#include "model/project.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvana {

// Reads a "project.json" the forgiving way of the project file format; when
// the folder holding it is named by UUID text, that UUID becomes the
// project's id. Throws std::runtime_error with the system's message when
// the file cannot be read, or the reader's message when it is not a JSON
// object.
[[nodiscard]] Project readProjectFile(const std::filesystem::path& file);

// Whether two values of a project say the same, whenever they were saved
// (`updated` aside).
[[nodiscard]] bool sameContent(const Project& a, const Project& b);

// Why a write failed, in words a person reads after "Orvana can't save this
// project: ": "the disk is full" for ENOSPC and EDQUOT, "the disk is
// read-only" for EROFS, "the project file is locked against changes" for
// EPERM and EACCES, else the system's message.
[[nodiscard]] std::string saveFailureReason(int error);

// A project file that could not be written; what() is saveFailureReason().
class SaveError : public std::runtime_error {
public:
    explicit SaveError(int error) : std::runtime_error(saveFailureReason(error)), error_(error) {}
    [[nodiscard]] int error() const { return error_; }

private:
    int error_;
};

// What a save did.
struct SaveResult {
    enum class Outcome {
        written,        // `project` is the value as written (stamped with now)
        changedOnDisk,  // nothing written: `project` is what the file holds now
        failed,         // nothing written, the old file is whole: `error` says why
        gone,           // the project's folder no longer exists: nothing written
    };
    Outcome outcome = Outcome::gone;
    Project project;
    int error = 0;

    [[nodiscard]] bool written() const { return outcome == Outcome::written; }
};

// Stamps `project` with now and writes it as "project.json" of `folder`,
// as ProjectStore::save() does, without listing it anywhere: for a save
// made on a worker thread, whose result the store's thread then hands to
// ProjectStore::saved(). Safe on any thread; writers of one project take
// turns under its lock.
SaveResult saveProjectFile(const std::filesystem::path& folder, const Project& project,
                           const Project* expected = nullptr);

// Changes the project in `folder` as it is on disk now: under the project's
// lock, reads its "project.json", lets `change` edit that value, and writes
// it back stamped with now (atomically, as the store saves) when anything
// changed. Returns the project as it is on disk afterwards. Throws
// std::runtime_error when the file cannot be read, SaveError when it
// cannot be written. For jobs that replace a part of a project (its lines)
// after working on a copy for a while.
Project changeProjectFile(const std::filesystem::path& folder, const std::function<void(Project&)>& change);

class ProjectStore {
public:
    // Uses `root` as the projects folder, or defaultRoot() when none is
    // given; creates it with any missing parents (a failure only leaves the
    // list empty), then reloads.
    explicit ProjectStore(std::optional<std::filesystem::path> root = std::nullopt);
    ProjectStore(const ProjectStore&) = delete;
    ProjectStore& operator=(const ProjectStore&) = delete;

    // $XDG_DATA_HOME/Orvana/Projects; with no (absolute) XDG_DATA_HOME,
    // ~/.local/share/Orvana/Projects; with no home either, the system's
    // temporary folder + Orvana/Projects.
    [[nodiscard]] static std::filesystem::path defaultRoot();

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    // Every readable project, newest `updated` first.
    [[nodiscard]] const std::vector<Project>& projects() const { return projects_; }
    // Called after every change of projects(), on the store's thread. The
    // callback may read the store but must not change it.
    void onChange(std::function<void()> callback) { onChange_ = std::move(callback); }

    // Reads every project folder of root() again.
    void reload();
    // Reads these projects' folders again and no other (a change of one
    // project.json need not re-read a library of hundreds): a project that
    // can no longer be read is unlisted, a new readable one listed.
    void reload(const std::vector<Uuid>& ids);
    // The listed project with this id.
    [[nodiscard]] std::optional<Project> project(const Uuid& id) const;
    // Stamps `updated` with now and writes the project's "project.json"
    // atomically (the old or the new file survives a crash, never a
    // truncated one), then puts the saved copy into the list. A project
    // whose folder no longer exists (deleted meanwhile) is neither written
    // nor listed again. With `expected`, writes only while the file still
    // holds what `expected` holds (sameContent); otherwise writes nothing,
    // lists what the file holds and returns it as changedOnDisk. A failed
    // write changes neither the file nor the list.
    SaveResult save(const Project& project, const Project* expected = nullptr);
    // Takes in what a saveProjectFile() for one of root()'s projects did:
    // lists the project as written or as found on disk, and tells onChange.
    void saved(const SaveResult& result);
    // Lists the project in place of any with the same id, then saves it.
    void add(const Project& project);
    // Deletes the project's folder with everything in it, and its preview
    // media and other derived files in the user's cache, and unlists it.
    void remove(const Uuid& id);

    // Makes a new project folder under `root` holding the video at `from`
    // (copied, or moved when `move` is set) and its "project.json", and
    // returns the project: named `name`, or the file's name without its
    // extension; its video file "video." + the lower-cased extension
    // ("video.mov" without one); its duration and trim from the probe.
    // Does not list it; the caller add()s it.
    // Throws CaptionError::copyFailed with the system's message when the
    // folder cannot be made or the file not brought in, CaptionError::notAVideo
    // when the copy cannot be probed, and the error itself when
    // "project.json" cannot be written. On every failure the new folder is
    // removed, and a moved file is first put back where it was.
    // A stop request while the file is copied ends the copy within a
    // fraction of a second: the new folder is removed and Cancelled thrown.
    // (A move within one file system is a rename, done at once; it is not
    // stopped.)
    //
    // The file is brought in as a clone of its blocks (a reflink) where the
    // file system allows, taking neither room nor time; else copied, with
    // `progress` after each hundredth (on this thread). Never as a hard
    // link, which would make the project's video change with the user's
    // file. The copy is refused up front when the disk lacks room for it
    // and 1 MB besides ("there is not enough room on the disk (the video
    // takes 5.2 GB, 3.1 GB are free)"), and given up when the file changes
    // meanwhile (still being recorded); a disk that fills during the copy
    // says "the disk is full". Each removes the new folder and changes
    // nothing else.
    [[nodiscard]] static Project makeProject(const std::filesystem::path& from, const std::filesystem::path& root,
                                             bool move, std::optional<std::string> name = std::nullopt,
                                             std::stop_token stop = {}, const files::CopyProgress& progress = {});

private:
    void notify();
    // Writes and lists; the list changed unless it failed or was gone.
    // Puts `project` into the list in place of any with its id.
    void list(const Project& project);
    void sortNewestFirst();

    std::filesystem::path root_;
    std::vector<Project> projects_;
    std::function<void()> onChange_;
};

}  // namespace orvana
