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

using Fd = files::Descriptor;

[[noreturn]] void refuse(const fs::path& root, const std::string& why) {
    throw CaptionError::exportFailed(root.string() + ": " + why);
}

int openFolder(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The exports folder opened, made when missing, once it is known to be a
// folder of this user's that only this user can read.
Fd openRoot(const fs::path& root) {
    try {
        return files::privateFolder(root);
    } catch (const files::FolderRefused& e) {
        throw CaptionError::exportFailed(e.what());
    }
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

fs::path ExportFolder::userDefault() { return files::programCache() / "Exports"; }

std::unique_ptr<ExportFolder> ExportFolder::claim(const fs::path& root) {
    Fd dir = openRoot(root);
    Fd rootLock(::openat(dir.get(), rootLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!rootLock) refuse(root, files::systemMessage(errno));
    while (::flock(rootLock.get(), LOCK_SH) != 0)
        if (errno != EINTR) refuse(root, files::systemMessage(errno));

    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = randomName();
        // mkdir fails on a name that exists: the folder is this export's alone.
        if (::mkdirat(dir.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            refuse(root, files::systemMessage(errno));
        }
        Fd folder(openFolder(dir.get(), name.c_str()));
        if (!folder || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR);
            refuse(root, files::systemMessage(error));
        }
        return std::unique_ptr<ExportFolder>(new ExportFolder(root / name, folder.release()));
    }
    refuse(root, files::systemMessage(EEXIST));
}

void ExportFolder::removeLeftovers(const fs::path& root) {
    Fd dir(openFolder(AT_FDCWD, root.c_str()));
    struct stat st {};
    if (!dir || ::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid()) return;
    Fd rootLock(::openat(dir.get(), rootLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!rootLock) return;

    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(prefix)) names.push_back(std::move(name));
    }
    for (const std::string& name : names) {
        while (::flock(rootLock.get(), LOCK_EX) != 0)
            if (errno != EINTR) return;
        Fd folder(openFolder(dir.get(), name.c_str()));
        struct stat fst {};
        // A folder nobody holds is a finished export's, or one whose program
        // is gone; one of another user's is not ours to judge.
        const bool leftover = folder && ::fstat(folder.get(), &fst) == 0 && fst.st_uid == ::geteuid() &&
                              ::flock(folder.get(), LOCK_EX | LOCK_NB) == 0;
        ::flock(rootLock.get(), LOCK_UN);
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
