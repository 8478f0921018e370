// Writing files so that a crash or a full disk at any moment leaves either
// the old file or the complete new one, never a truncated mix; the user's
// XDG folders, and the private folders that hold what the program can make
// again (caches, exports in progress).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace orvana::files {

// Writes bytes to a temporary file in the destination's folder, flushes it
// to disk, renames it over `to`, and flushes the folder. Throws
// std::filesystem::filesystem_error with the system's message on failure;
// the temporary file is removed then.
void writeAtomically(const std::filesystem::path& to, std::string_view bytes);

// What a long copy reports after each piece: the bytes copied so far and
// the bytes in all.
using CopyProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Copies the file at `from` to `to` the same way (temporary file, flush,
// rename). Throws std::filesystem::filesystem_error on failure, Cancelled
// (model/error.h) soon after `stop` is requested; the temporary file is
// removed then and `to` left as it was.
void copyAtomically(const std::filesystem::path& from, const std::filesystem::path& to,
                    const std::stop_token& stop = {}, const CopyProgress& progress = {});

// As copyAtomically, but when `to` is on the same file system as `from` the
// file gets a second name there instead (a hard link made beside `to`,
// readable by others as a copy would be, then renamed over it): as quick
// for gigabytes as for bytes, and `from` stays. Where the file system has
// no links, copies.
void placeCopy(const std::filesystem::path& from, const std::filesystem::path& to, const std::stop_token& stop = {},
               const CopyProgress& progress = {});

// Copies what is left of the open regular file `in` from its offset into
// the open file `out` at its offset: a clone of the blocks where the file
// system can share them, else a copy inside the kernel, else through a
// buffer; in pieces of a hundredth of the file, at least 1 MB and at most
// 32 MB, so that progress moves by the percent and `stop` ends the copy of
// many gigabytes within a fraction of a second. `progress` is called after
// each piece; what it throws ends the copy. `from` and `to` name the files
// in errors. Throws std::filesystem::filesystem_error, Cancelled.
void copyContents(int in, int out, const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::stop_token& stop = {}, const CopyProgress& progress = {});

// The user's folder for data or cache files by the XDG base directory rules:
// $XDG_DATA_HOME or ~/.local/share, $XDG_CACHE_HOME or ~/.cache. A relative
// path in either variable is ignored; nothing when neither gives a folder.
[[nodiscard]] std::optional<std::filesystem::path> dataHome();
[[nodiscard]] std::optional<std::filesystem::path> cacheHome();

// The program's own cache folder: cacheHome() + "Orvana", or, with no home
// at all, "Orvana-<uid>" in the system's temporary folder, a name of this
// user's own (privateFolder() refuses it when another user made it first).
[[nodiscard]] std::filesystem::path programCache();

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Why privateFolder() would not use a folder: "PATH: why", where PATH is
// the folder at fault ("…/Exports: the folder belongs to another user").
struct FolderRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A folder that only this user can read, for files the program can make
// again. The folders missing on the way are made, each with mode 0700 (as
// the XDG rules ask of the cache folder itself); the folders that exist
// above are left exactly as they are, links among them followed (a cache
// folder on another disk). `folder` itself must be a folder, not a
// symbolic link, and belong to this user, and the folder it sits in to this
// user or to root, so that nobody else can rename it or put another in its
// place; when it is open to others its mode is narrowed to 0700. Returns it
// open (O_DIRECTORY, O_NOFOLLOW), for calls relative to it that cannot be
// sent elsewhere by a link put in its place later. Throws FolderRefused.
[[nodiscard]] Descriptor privateFolder(const std::filesystem::path& folder);

// The system's message for an errno value.
[[nodiscard]] std::string systemMessage(int error);

}  // namespace orvana::files
