#include "model/files.h"

#include "model/uuid.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvana::files {

namespace fs = std::filesystem;

std::string systemMessage(int error) { return std::strerror(error); }

namespace {

[[noreturn]] void fail(const char* what, const fs::path& p, int error) {
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

// An open file descriptor that closes itself.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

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

fs::path temporaryBeside(const fs::path& to) {
    std::string name = to.filename().string();
    name.insert(name.begin(), '.');
    name.append(".").append(Uuid::random().text(), 0, 8).append(".tmp");
    return to.parent_path() / name;
}

template <class Fill>
void replaceWith(const fs::path& to, Fill fill) {
    fs::path tmp = temporaryBeside(to);
    try {
        {
            Fd out{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
            if (out.fd < 0) fail("open", tmp, errno);
            fill(out.fd, tmp);
            if (::fsync(out.fd) != 0) fail("fsync", tmp, errno);
            int fd = out.fd;
            out.fd = -1;
            if (::close(fd) != 0) fail("close", tmp, errno);
        }
        if (::rename(tmp.c_str(), to.c_str()) != 0) fail("rename", to, errno);
    } catch (...) {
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

void copyAtomically(const fs::path& from, const fs::path& to) {
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) fail("open", from, errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) fail("stat", from, errno);
    if (!S_ISREG(st.st_mode)) fail("open", from, EINVAL);
    replaceWith(to, [&](int fd, const fs::path& tmp) {
        char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(in.fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("read", from, errno);
            }
            if (n == 0) break;
            writeAll(fd, buf, static_cast<std::size_t>(n), tmp);
        }
    });
}

namespace {

std::optional<fs::path> baseFolder(const char* variable, const char* underHome) {
    if (const char* dir = std::getenv(variable); dir && *dir == '/') return fs::path(dir);
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / underHome;
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

}  // namespace orvana::files
