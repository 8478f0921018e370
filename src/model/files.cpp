/*
 * Replaces files by way of a temporary file that is filled, flushed and renamed into place.
 * Whole-buffer writes and file copies share that one routine and differ only in the callback that
 * fills the descriptor. Copying tries the cheapest means first and falls back step by step, and
 * placing a copy tries a hard link before any of that. Failed system calls on these paths mostly
 * become exceptions carrying errno and the path concerned.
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

// Copied into a string at once, because a later strerror call may overwrite the text.
std::string systemMessage(int error) { return std::strerror(error); }

namespace {

[[noreturn]] void fail(const char* what, const fs::path& p, int error) {
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

// An open file descriptor that closes itself.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    // The moved-from object is left at -1, so the descriptor is closed once, by its last owner.
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// One write may take fewer bytes than asked: if 4 of 10 go out, the next round offers the
// remaining 6. An interrupted call is repeated with nothing advanced.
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

// "clip.mp4" becomes a name like ".clip.mp4.1a2b3c4d.tmp". It stays in the same folder because
// rename cannot cross file systems, and the random part keeps concurrent writers apart.
fs::path temporaryBeside(const fs::path& to) {
    std::string name = to.filename().string();
    name.insert(name.begin(), '.');
    name.append(".").append(Uuid::random().text(), 0, 8).append(".tmp");
    return to.parent_path() / name;
}

// `fill` gets the open descriptor and the temporary path for its error messages, and must leave
// the descriptor open. Whatever it throws, Cancelled included, passes through the cleanup below.
template <class Fill>
void replaceWith(const fs::path& to, Fill fill) {
    fs::path tmp = temporaryBeside(to);
    try {
        {
            Fd out{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
            if (out.fd < 0) fail("open", tmp, errno);
            fill(out.fd, tmp);
            // Flushed before the rename; otherwise a crash could leave the final name on a file
            // whose data never reached the disk.
            if (::fsync(out.fd) != 0) fail("fsync", tmp, errno);
            // Taken from `out` first so that close's own error can be reported without the
            // destructor closing the number again.
            int fd = out.fd;
            out.fd = -1;
            if (::close(fd) != 0) fail("close", tmp, errno);
        }
        if (::rename(tmp.c_str(), to.c_str()) != 0) fail("rename", to, errno);
    } catch (...) {
        // The non-throwing overload keeps a failed removal from replacing the original exception.
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw;
    }
    // Make the rename itself durable.
    auto dir = to.parent_path().empty() ? fs::path(".") : to.parent_path();
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd >= 0) ::fsync(d.fd);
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
    // Counts from the current offset: 100 bytes with the offset at 30 give 70, and an offset past
    // the end gives 0.
    const auto total = static_cast<std::uint64_t>(std::max<off_t>(st.st_size - std::max<off_t>(begin, 0), 0));
    std::uint64_t done = 0;
    auto report = [&] {
        // Capped, since a source that grows during the copy can yield more than `total`.
        if (progress) progress(std::min(done, total), total);
    };
    // The clone takes the whole file, so it is tried only with both offsets at 0. If it is
    // refused, the loop below copies.
    if (begin == 0 && ::lseek(out, 0, SEEK_CUR) == 0 && ::ioctl(out, FICLONE, in) == 0) {
        done = total;
        report();
        return;
    }
    constexpr std::size_t piece = std::size_t{32} << 20;
    std::vector<char> buffer;
    bool inKernel = true;
    for (;;) {
        if (stop.stop_requested()) throw Cancelled();
        if (inKernel) {
            // Null offsets make the kernel advance both descriptors' own positions, which lets the
            // buffered copy take over midway.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, piece, 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                report();
                continue;
            }
            if (n == 0) break;
            if (errno == EINTR) continue;
            // These errors mean this pair of files cannot be copied in the kernel; others, such as
            // a full disk, end the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) fail("copy", to, errno);
            // Both offsets stand where the in-kernel copy stopped.
            inKernel = false;
            ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
        buffer.resize(std::size_t{1} << 20);
        std::size_t filled = 0;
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
        // Less than a full piece means read reached the end of the file.
        if (filled < piece) break;
    }
}

namespace {

// The regular file at `from`, open for reading.
Fd openSource(const fs::path& from) {
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) fail("open", from, errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) fail("stat", from, errno);
    // A folder can be opened for reading too, so the type is checked on the open descriptor.
    if (!S_ISREG(st.st_mode)) fail("open", from, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return in;
}

}  // namespace

void copyAtomically(const fs::path& from, const fs::path& to, const std::stop_token& stop,
                    const CopyProgress& progress) {
    // Opened before the temporary file is made, so a missing source leaves the destination's
    // folder untouched.
    Fd in = openSource(from);
    replaceWith(to, [&](int fd, const fs::path& tmp) { copyContents(in.fd, fd, from, tmp, stop, progress); });
}

void placeCopy(const fs::path& from, const fs::path& to, const std::stop_token& stop, const CopyProgress& progress) {
    Fd in = openSource(from);
    struct stat source {};
    struct stat folder {};
    const fs::path dir = to.parent_path().empty() ? fs::path(".") : to.parent_path();
    if (::fstat(in.fd, &source) == 0 && ::stat(dir.c_str(), &folder) == 0 && source.st_dev == folder.st_dev) {
        const fs::path tmp = temporaryBeside(to);
        // link never replaces an existing name, hence the temporary one and the rename. Both names
        // then share one file, so writing in place through either changes both.
        if (::link(from.c_str(), tmp.c_str()) == 0) {
            // The second name shares the first one's permissions: a saved
            // video is the user's to share, as a copy would be.
            const bool placed = ::chmod(tmp.c_str(), 0644) == 0 && ::rename(tmp.c_str(), to.c_str()) == 0;
            // Saved before unlink can overwrite it.
            const int error = errno;
            if (!placed) {
                ::unlink(tmp.c_str());
                fail("rename", to, error);
            }
            Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
            if (d.fd >= 0) ::fsync(d.fd);
            if (progress) progress(static_cast<std::uint64_t>(source.st_size), static_cast<std::uint64_t>(source.st_size));
            return;
        }
        // No links here (FAT, exFAT, some network file systems): copied.
    }
    replaceWith(to, [&](int fd, const fs::path& tmp) { copyContents(in.fd, fd, from, tmp, stop, progress); });
}

namespace {

// An unset, empty or relative variable falls through to HOME, so /home/user gives
// /home/user/.cache. The folder is neither created nor checked for existence.
std::optional<fs::path> baseFolder(const char* variable, const char* underHome) {
    if (const char* dir = std::getenv(variable); dir && *dir == '/') return fs::path(dir);
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / underHome;
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

}  // namespace orvana::files
