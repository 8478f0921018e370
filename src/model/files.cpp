/*
 * Replaces files as a whole, copies them, finds the user's XDG folders and opens folders private
 * to the user. Plain writes and copies go through replaceWith, which fills a hidden temporary
 * sibling, flushes and closes it, then renames it over the destination; placeCopy tries a hard
 * link first and falls back to that route. Both copying functions share copyContents, which steps
 * down from a block clone to an in-kernel copy to a buffer. File errors leave as filesystem_error
 * with the errno value, those of private folders as FolderRefused.
 */
#include "model/files.h"

#include "model/error.h"
#include "model/uuid.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace orvana::files {

namespace fs = std::filesystem;

std::string systemMessage(int error) { return std::strerror(error); }

namespace {

// Takes errno by value, so building the exception cannot change the error it reports.
[[noreturn]] void fail(const char* what, const fs::path& p, int error) {
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

using Fd = Descriptor;

// A write may take fewer bytes than asked: if 4 of 10 go out, the next round offers the remaining
// 6. An interrupted call wrote nothing and is repeated unchanged.
void writeAll(int fd, const char* data, std::size_t size, const fs::path& p) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write", p, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// "clip.mp4" becomes ".clip.mp4.", eight characters of a random id, then ".tmp". It must share the
// destination's folder, because rename cannot cross file systems.
fs::path temporaryBeside(const fs::path& to) {
    std::string name = to.filename().string();
    name.insert(name.begin(), '.');
    name.append(".").append(Uuid::random().text(), 0, 8).append(".tmp");
    return to.parent_path() / name;
}

// `fill` gets the open descriptor and the temporary path, and may throw anything: `to` is not
// touched before the rename.
template <class Fill>
void replaceWith(const fs::path& to, Fill fill) {
    fs::path tmp = temporaryBeside(to);
    try {
        {
            Fd out{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
            if (!out) fail("open", tmp, errno);
            fill(out.get(), tmp);
            // The data must reach the disk before the rename, or a crash could leave the new name
            // on incomplete contents.
            if (::fsync(out.get()) != 0) fail("fsync", tmp, errno);
            // Closed by hand because close can still report a write error; release() keeps the
            // destructor from closing the number again.
            if (::close(out.release()) != 0) fail("close", tmp, errno);
        }
        if (::rename(tmp.c_str(), to.c_str()) != 0) fail("rename", to, errno);
    } catch (...) {
        // The non-throwing overload keeps a failed removal from replacing the error being
        // rethrown.
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw;
    }
    // Make the rename itself durable.
    auto dir = to.parent_path().empty() ? fs::path(".") : to.parent_path();
    // The new file is already in place here, so a failure to open or flush the folder is not
    // reported.
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d) ::fsync(d.get());
}

}  // namespace

void writeAtomically(const fs::path& to, std::string_view bytes) {
    replaceWith(to, [&](int fd, const fs::path& tmp) { writeAll(fd, bytes.data(), bytes.size(), tmp); });
}

void copyContents(int in, int out, const fs::path& from, const fs::path& to, const std::stop_token& stop,
                  const CopyProgress& progress) {
    struct stat st {};
    if (::fstat(in, &st) != 0) fail("stat", from, errno);
    const off_t begin = ::lseek(in, 0, SEEK_CUR);
    // Only what lies past the offset counts: 1000 bytes read from offset 200 give 800. A failed
    // lseek counts as offset 0, an offset past the end as nothing left.
    const auto total = static_cast<std::uint64_t>(std::max<off_t>(st.st_size - std::max<off_t>(begin, 0), 0));
    std::uint64_t done = 0;
    // A source that grows during the copy can push `done` past `total`, so the reported value is
    // held to it.
    auto report = [&] {
        if (progress) progress(std::min(done, total), total);
    };
    // FICLONE shares the whole file whatever the offsets are, so it fits only when both stand at
    // 0. Any failure just moves on to copying.
    if (begin == 0 && ::lseek(out, 0, SEEK_CUR) == 0 && ::ioctl(out, FICLONE, in) == 0) {
        done = total;
        report();
        return;
    }
    // Pieces of a hundredth of the file, so that progress moves by the
    // percent, between 1 MB and 32 MB.
    const auto piece = static_cast<std::size_t>(std::clamp<std::uint64_t>(total / 100, 1 << 20, 32 << 20));
    std::vector<char> buffer;
    bool inKernel = true;
    for (;;) {
        if (stop.stop_requested()) throw Cancelled();
        if (inKernel) {
            // Null offset pointers make the kernel advance both descriptors' own offsets, which
            // lets the buffered loop carry on from the same place.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, piece, 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                report();
                continue;
            }
            if (n == 0) break;
            if (errno == EINTR) continue;
            // These four say the call cannot serve this pair of files; others, such as a full
            // disk, would fail in a buffered copy too.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) fail("copy", to, errno);
            // Both offsets stand where the in-kernel copy stopped.
            inKernel = false;
            ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
        buffer.resize(std::size_t{1} << 20);
        std::size_t filled = 0;
        // Whole buffers are read, so a piece may overshoot: 10,737,418 bytes take eleven full
        // reads of 1 MB. `filled` stays below `piece` only at the end of the file, which is what
        // ends the outer loop.
        while (filled < piece) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("read", from, errno);
            if (n == 0) break;
            writeAll(out, buffer.data(), static_cast<std::size_t>(n), to);
            filled += static_cast<std::size_t>(n);
            if (stop.stop_requested()) throw Cancelled();
        }
        done += filled;
        report();
        if (filled < piece) break;
    }
}

namespace {

// The regular file at `from`, open for reading.
Fd openSource(const fs::path& from) {
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!in) fail("open", from, errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) fail("stat", from, errno);
    // A directory opens for reading without error, so it has to be turned away here.
    if (!S_ISREG(st.st_mode)) fail("open", from, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return in;
}

}  // namespace

void copyAtomically(const fs::path& from, const fs::path& to, const std::stop_token& stop,
                    const CopyProgress& progress) {
    // Opened before the temporary file exists, so a bad source leaves nothing to remove.
    Fd in = openSource(from);
    replaceWith(to, [&](int fd, const fs::path& tmp) { copyContents(in.get(), fd, from, tmp, stop, progress); });
}

void placeCopy(const fs::path& from, const fs::path& to, const std::stop_token& stop, const CopyProgress& progress) {
    Fd in = openSource(from);
    struct stat source {};
    struct stat folder {};
    const fs::path dir = to.parent_path().empty() ? fs::path(".") : to.parent_path();
    // Hard links work only within one file system; if either stat fails, the file is copied.
    if (::fstat(in.get(), &source) == 0 && ::stat(dir.c_str(), &folder) == 0 && source.st_dev == folder.st_dev) {
        const fs::path tmp = temporaryBeside(to);
        if (::link(from.c_str(), tmp.c_str()) == 0) {
            // The second name shares the first one's permissions: a saved
            // video is the user's to share, as a copy would be.
            const bool placed = ::chmod(tmp.c_str(), 0644) == 0 && ::rename(tmp.c_str(), to.c_str()) == 0;
            // Saved at once, since unlink may overwrite errno.
            const int error = errno;
            if (!placed) {
                ::unlink(tmp.c_str());
                fail("rename", to, error);
            }
            Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
            if (d) ::fsync(d.get());
            if (progress) progress(static_cast<std::uint64_t>(source.st_size), static_cast<std::uint64_t>(source.st_size));
            return;
        }
        // No links here (FAT, exFAT, some network file systems): copied.
    }
    // Nothing has read from `in` yet, so it still stands at 0 and a clone remains possible.
    replaceWith(to, [&](int fd, const fs::path& tmp) { copyContents(in.get(), fd, from, tmp, stop, progress); });
}

namespace {

// An unset, empty or relative value falls through to the next choice: with XDG_CACHE_HOME=cache
// and HOME=/home/u the result is /home/u/.cache.
std::optional<fs::path> baseFolder(const char* variable, const char* underHome) {
    if (const char* dir = std::getenv(variable); dir && *dir == '/') return fs::path(dir);
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / underHome;
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

// Only builds the path and creates nothing. Without a home, user id 1000 gets /tmp/Orvana-1000
// when the temporary folder is /tmp.
fs::path programCache() {
    if (auto cache = cacheHome()) return *cache / "Orvana";
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return (ec || !temp.is_absolute() ? fs::path("/tmp") : temp) / ("Orvana-" + std::to_string(::geteuid()));
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

[[noreturn]] void refuse(const fs::path& folder, const std::string& why) {
    throw FolderRefused(folder.string() + ": " + why);
}

// With O_NOFOLLOW and O_DIRECTORY, a link or a plain file at the path gives one of these two
// errors.
[[noreturn]] void refuseOpen(const fs::path& folder, int error) {
    refuse(folder, error == ELOOP || error == ENOTDIR ? "not a folder" : systemMessage(error));
}

// Asks the open descriptor, not the path, so the answer holds for the opened folder even if the
// path changes meanwhile.
struct stat statOf(int fd, const fs::path& folder) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) refuse(folder, systemMessage(errno));
    return st;
}

// The folder a private folder sits in: this user's, or root's (/tmp, /home).
void checkHolder(int fd, const fs::path& folder) {
    const struct stat st = statOf(fd, folder);
    if (st.st_uid != ::geteuid() && st.st_uid != 0) refuse(folder, "the folder belongs to another user");
}

// Stricter than checkHolder: a folder of root's is refused too.
void checkOwn(int fd, const fs::path& folder) {
    if (statOf(fd, folder).st_uid != ::geteuid()) refuse(folder, "the folder belongs to another user");
}

}  // namespace

Descriptor privateFolder(const fs::path& folder) {
    const fs::path target = folder.lexically_normal();
    if (target.empty()) refuse(folder, systemMessage(ENOENT));
    // The folders to make, deepest first, and the one that exists above them.
    std::vector<fs::path> missing;
    // With only /home/u present, /home/u/.cache/Orvana leaves `missing` as Orvana, .cache and
    // `existing` as /home/u.
    fs::path existing = target;
    for (;;) {
        struct stat st {};
        // lstat sees a dangling link as existing, so it is not listed as a folder to make; opening
        // it fails later.
        if (::lstat(existing.c_str(), &st) == 0) break;
        if (errno != ENOENT) refuse(existing, systemMessage(errno));
        missing.push_back(existing);
        const fs::path up = existing.has_parent_path() ? existing.parent_path() : fs::path(".");
        // The root is its own parent, so this ends the climb.
        if (up == existing) refuse(existing, systemMessage(ENOENT));
        existing = up;
    }
    if (missing.empty()) {
        Descriptor dir{::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!dir) refuseOpen(target, errno);
        // Opening ".." from the folder itself reaches its real parent, whatever the path's text
        // leads to.
        Descriptor holder{::openat(dir.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (!holder) refuse(target, systemMessage(errno));
        checkHolder(holder.get(), target.has_parent_path() ? target.parent_path() : fs::path("."));
        checkOwn(dir.get(), target);
        // 077 covers the group and other bits: 0755 leaves 055 and is narrowed, 0700 leaves 0 and
        // needs no change.
        if ((statOf(dir.get(), target).st_mode & 077) != 0 && ::fchmod(dir.get(), 0700) != 0)
            refuse(target, systemMessage(errno));
        return dir;
    }
    // The user's own folders above (a home, a cache folder linked to
    // another disk) are followed; from here down every step is made and
    // opened relative to the one before, never through a link.
    Descriptor dir{::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!dir) refuseOpen(existing, errno);
    checkHolder(dir.get(), existing);
    // Runs backwards because the list is deepest first and each folder needs its parent open.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const std::string name = it->filename().string();
        // Another process may make the same folder meanwhile: it is then
        // taken when it is this user's.
        if (::mkdirat(dir.get(), name.c_str(), 0700) != 0 && errno != EEXIST) refuse(*it, systemMessage(errno));
        Descriptor next{::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!next) refuseOpen(*it, errno);
        checkOwn(next.get(), *it);
        // The move closes the parent's descriptor, so only the current level stays open.
        dir = std::move(next);
    }
    // mkdirat already asked for 0700; this matters when another process made the last folder
    // first, with a wider mode.
    if ((statOf(dir.get(), target).st_mode & 077) != 0 && ::fchmod(dir.get(), 0700) != 0)
        refuse(target, systemMessage(errno));
    return dir;
}

}  // namespace orvana::files
