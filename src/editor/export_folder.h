// Where exports are written while they are made and until the user saves
// them: a folder of the user's own cache ($XDG_CACHE_HOME/Orvana/Exports),
// readable by the user alone, in which every export gets a fresh folder of
// its own. Two exports, of this program or of another running copy, never
// share a file, so the clean-up of one never removes another's.
//
// An export's folder is locked (flock) for as long as its ExportFolder
// object lives; removeLeftovers() clears only folders nobody holds, so a
// copy of the program starting up leaves alone what a running copy is
// making or still offers to save.
//
// Threading: every function touches only the file system and may run on any
// thread; one ExportFolder object is used by one thread at a time.
#pragma once

#include <filesystem>
#include <memory>

namespace orvana {

class ExportFolder {
public:
    // The exports folder of this user: $XDG_CACHE_HOME/Orvana/Exports (by
    // default ~/.cache/Orvana/Exports).
    [[nodiscard]] static std::filesystem::path userDefault();

    // Makes a fresh folder for one export inside `root`, making `root` first
    // when missing; `root` is then a folder of this user's that only this
    // user can read (its mode narrowed to 0700 when wider). Throws
    // CaptionError::exportFailed when `root` cannot be made, is not a
    // folder, or belongs to another user.
    [[nodiscard]] static std::unique_ptr<ExportFolder> claim(const std::filesystem::path& root);

    // Removes from `root` the export folders of this user that no running
    // export holds; anything else there is left alone. Blocks on the file
    // system: call it off the main thread.
    static void removeLeftovers(const std::filesystem::path& root);

    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;
    // Lets go of the folder; what is in it stays until a later clean-up.
    ~ExportFolder();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Removes the folder with what is in it, at once.
    void discard();

private:
    ExportFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
    std::filesystem::path path_;
    int lock_;  // the folder opened and flock'ed; -1 once discarded
};

}  // namespace orvana
