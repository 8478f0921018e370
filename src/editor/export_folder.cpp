// Every folder is reached through a descriptor opened with O_NOFOLLOW, so a
// symbolic link put in place of the exports folder or of an export's folder
// is refused rather than followed.
//
// The exports folder holds a lock file, ".lock". Making an export's folder
// and locking it happen under a shared lock on it; the clean-up tests each
// export folder's lock under an exclusive one. So the clean-up never finds a
// folder between its making and its locking, and takes it for a leftover.
#include "editor/export_folder.h"

#include "model/error.h"
#include "model/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace orvana {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view prefix = "export-";
constexpr const char* rootLockName = ".lock";

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(Fd&& other) noexcept : fd(other.release()) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() { return std::exchange(fd, -1); }
};

[[noreturn]] void refuse(const fs::path& root, const std::string& why) {
    throw CaptionError::exportFailed(root.string() + ": " + why);
}

int openFolder(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Makes the folders of `root` that are missing, each readable by the user
// alone, as the XDG rules ask of the cache folder itself.
void makeMissing(const fs::path& root) {
    std::vector<fs::path> missing;
    for (fs::path p = root; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0) break;
        if (errno != ENOENT) refuse(root, files::systemMessage(errno));
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) refuse(root, files::systemMessage(errno));
}

// The exports folder opened, once it is known to be a folder of this user's
// that only this user can read.
Fd openRoot(const fs::path& root) {
    Fd dir(openFolder(AT_FDCWD, root.c_str()));
    if (dir.fd < 0) refuse(root, errno == ELOOP || errno == ENOTDIR ? "not a folder" : files::systemMessage(errno));
    struct stat st {};
    if (::fstat(dir.fd, &st) != 0) refuse(root, files::systemMessage(errno));
    if (st.st_uid != ::geteuid()) refuse(root, "the folder belongs to another user");
    if ((st.st_mode & 077) != 0 && ::fchmod(dir.fd, 0700) != 0) refuse(root, files::systemMessage(errno));
    return dir;
}

std::string randomName() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string name(prefix);
    for (int i = 0; i < 12; ++i) name += letters[pick(device)];
    return name;
}

}  // namespace

fs::path ExportFolder::userDefault() {
    if (auto cache = files::cacheHome()) return *cache / "Orvana" / "Exports";
    // No home folder at all: a folder of this user's own in the temp folder.
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return (ec ? fs::path("/tmp") : temp) / ("Orvana-" + std::to_string(::geteuid())) / "Exports";
}

std::unique_ptr<ExportFolder> ExportFolder::claim(const fs::path& root) {
    makeMissing(root);
    Fd dir = openRoot(root);
    Fd rootLock(::openat(dir.fd, rootLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (rootLock.fd < 0) refuse(root, files::systemMessage(errno));
    while (::flock(rootLock.fd, LOCK_SH) != 0)
        if (errno != EINTR) refuse(root, files::systemMessage(errno));

    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = randomName();
        // mkdir fails on a name that exists: the folder is this export's alone.
        if (::mkdirat(dir.fd, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            refuse(root, files::systemMessage(errno));
        }
        Fd folder(openFolder(dir.fd, name.c_str()));
        if (folder.fd < 0 || ::flock(folder.fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::unlinkat(dir.fd, name.c_str(), AT_REMOVEDIR);
            refuse(root, files::systemMessage(error));
        }
        return std::unique_ptr<ExportFolder>(new ExportFolder(root / name, folder.release()));
    }
    refuse(root, files::systemMessage(EEXIST));
}

void ExportFolder::removeLeftovers(const fs::path& root) {
    Fd dir(openFolder(AT_FDCWD, root.c_str()));
    struct stat st {};
    if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0 || st.st_uid != ::geteuid()) return;
    Fd rootLock(::openat(dir.fd, rootLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (rootLock.fd < 0) return;

    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(prefix)) names.push_back(std::move(name));
    }
    for (const std::string& name : names) {
        while (::flock(rootLock.fd, LOCK_EX) != 0)
            if (errno != EINTR) return;
        Fd folder(openFolder(dir.fd, name.c_str()));
        struct stat fst {};
        // A folder nobody holds is a finished export's, or one whose program
        // is gone; one of another user's is not ours to judge.
        const bool leftover = folder.fd >= 0 && ::fstat(folder.fd, &fst) == 0 && fst.st_uid == ::geteuid() &&
                              ::flock(folder.fd, LOCK_EX | LOCK_NB) == 0;
        ::flock(rootLock.fd, LOCK_UN);
        if (leftover) fs::remove_all(root / name, ec);
    }
}

ExportFolder::~ExportFolder() {
    if (lock_ >= 0) ::close(lock_);
}

void ExportFolder::discard() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (lock_ >= 0) ::close(std::exchange(lock_, -1));
}

}  // namespace orvana
