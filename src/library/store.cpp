#include "library/store.h"

#include "model/cache_budget.h"
#include "model/error.h"
#include "model/files.h"
#include "model/text.h"
#include "video/preview_media.h"
#include "video/pipeline.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvana {

namespace fs = std::filesystem;

namespace {

std::string readWholeFile(const fs::path& file) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) throw std::runtime_error(files::systemMessage(EISDIR));
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(files::systemMessage(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error(files::systemMessage(errno));
    return ss.str();
}

// File names on Linux are bytes; the project file holds UTF-8 text only.
// Malformed bytes become U+FFFD.
std::string validUtf8(std::string_view s) {
    std::string out;
    text::forEachScalar(s, [&](char32_t c) { text::appendScalar(out, c); });
    return out;
}

struct CopyError {
    int error;
};

// A file that changed while it was copied: still being recorded or written.
struct StillGrowing {};

// Not enough room for the copy: its bytes and the disk's free bytes.
struct TooLittleRoom {
    std::uint64_t need, free;
};

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Room the copy must leave besides itself: for its project file, with
// plenty to spare.
constexpr std::uint64_t roomToSpare = std::uint64_t{1} << 20;

// Brings a regular file in as fast as the file system allows: a clone of
// its blocks (a reflink) where the file system can share them, which takes
// no room and no time; else a copy (files::copyContents) in pieces, after
// making sure the disk has room for it, so that a stop request ends a copy
// of many gigabytes within a fraction of a second. A file whose size or
// modification time changes meanwhile is refused. Never a hard link: the
// project's video would then be the user's file itself, and change with it
// when it is edited in place, recorded on or rewritten by another program.
// With `durable` the copy is flushed to disk before returning. Throws
// CopyError, StillGrowing, TooLittleRoom, or Cancelled when stopped (the
// partial copy is the caller's to remove).
void copyFile(const fs::path& from, const fs::path& to, bool durable, const std::stop_token& stop = {},
              const files::CopyProgress& progress = {}) {
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) throw CopyError{errno};
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) throw CopyError{errno};
    if (S_ISDIR(st.st_mode)) throw CopyError{EISDIR};
    if (!S_ISREG(st.st_mode)) throw CopyError{EINVAL};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    auto unchanged = [&] {
        struct stat now {};
        return ::fstat(in.fd, &now) == 0 && now.st_size == st.st_size && now.st_mtim.tv_sec == st.st_mtim.tv_sec &&
               now.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
    };
    Fd out{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
    if (out.fd < 0) throw CopyError{errno};
    if (::ioctl(out.fd, FICLONE, in.fd) == 0) {
        if (!unchanged()) throw StillGrowing{};
        if (progress) progress(size, size);
    } else {
        // The room its data takes: a file with holes (which videos do not
        // have) by what it holds; the copy says "the disk is full" should
        // it take more.
        const std::uint64_t data = std::min(size, static_cast<std::uint64_t>(st.st_blocks) * 512);
        const auto free = CacheBudget::freeBytes(to.parent_path());
        if (free && *free < data + roomToSpare) throw TooLittleRoom{data, *free};
        try {
            files::copyContents(in.fd, out.fd, from, to, stop, [&](std::uint64_t done, std::uint64_t total) {
                if (!unchanged()) throw StillGrowing{};
                if (progress) progress(done, total);
            });
        } catch (const fs::filesystem_error& e) {
            throw CopyError{e.code().value()};
        }
        if (!unchanged()) throw StillGrowing{};
    }
    if (durable && ::fsync(out.fd) != 0) throw CopyError{errno};
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) throw CopyError{errno};
}

// Whole megabytes below a gigabyte, else gigabytes with one decimal; the
// same in every locale.
std::string sizeText(std::uint64_t bytes) {
    char text[32];
    const bool small = bytes < 1'000'000'000;
    const double value = static_cast<double>(bytes) / (small ? 1e6 : 1e9);
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, small ? 0 : 1);
    return std::string(text, end.ptr) + (small ? " MB" : " GB");
}

// Why a copy failed, after "The video could not be copied into the app: ".
std::string copyFailure(int error) {
    return error == ENOSPC || error == EDQUOT ? "the disk is full" : files::systemMessage(error);
}

// The lock every writer of a project holds while it reads the project's
// file and writes it back: flock on the project's folder (flock works on a
// folder too), so that the folder holds no file but the project's own and
// older versions, which do not take it, still read and write as before.
class ProjectLock {
public:
    explicit ProjectLock(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~ProjectLock() {
        if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
    }
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

private:
    int fd_;
};

// Writes the project stamped with now; returns it as a later read gives it
// back. Throws SaveError.
Project writeProject(const fs::path& folder, Project p) {
    p.updated = Date::now();
    std::string text;
    try {
        text = projectFileText(p);
    } catch (const std::exception&) {
        throw SaveError(EINVAL);
    }
    try {
        files::writeAtomically(folder / "project.json", text);
    } catch (const fs::filesystem_error& e) {
        throw SaveError(e.code().value());
    }
    Project written = projectFromText(text);
    written.id = p.id;
    return written;
}

}  // namespace

bool sameContent(const Project& a, const Project& b) {
    Project x = a;
    x.updated = b.updated;
    return x == b;
}

std::string saveFailureReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EROFS:
        return "the disk is read-only";
    case EPERM:
    case EACCES:
        return "the project file is locked against changes";
    default:
        return files::systemMessage(error);
    }
}

Project changeProjectFile(const fs::path& folder, const std::function<void(Project&)>& change) {
    ProjectLock lock(folder);
    const Project before = readProjectFile(folder / "project.json");
    Project after = before;
    change(after);
    if (sameContent(after, before)) return before;
    return writeProject(folder, std::move(after));
}

Project readProjectFile(const fs::path& file) {
    Project p = projectFromText(readWholeFile(file));
    std::error_code ec;
    auto folder = fs::absolute(file, ec).lexically_normal().parent_path().filename().string();
    if (auto id = Uuid::parse(folder)) p.id = *id;
    return p;
}

ProjectStore::ProjectStore(std::optional<fs::path> root) : root_(root ? *root : defaultRoot()) {
    std::error_code ignored;
    fs::create_directories(root_, ignored);
    reload();
}

fs::path ProjectStore::defaultRoot() {
    const fs::path tail = fs::path("Orvana") / "Projects";
    if (auto data = files::dataHome()) return *data / tail;
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    return (ec ? fs::path("/tmp") : tmp) / tail;
}

void ProjectStore::notify() {
    if (onChange_) onChange_();
}

void ProjectStore::sortNewestFirst() {
    std::stable_sort(projects_.begin(), projects_.end(),
                     [](const Project& a, const Project& b) { return a.updated > b.updated; });
}

void ProjectStore::reload() {
    std::vector<Project> found;
    std::error_code ec;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        if (!Uuid::parse(name)) continue;
        try {
            found.push_back(readProjectFile(it->path() / "project.json"));
        } catch (const std::exception&) {
            // unreadable projects are left out, one by one
        }
    }
    projects_ = std::move(found);
    sortNewestFirst();
    notify();
}

void ProjectStore::reload(const std::vector<Uuid>& ids) {
    for (const Uuid& id : ids) {
        std::erase_if(projects_, [&](const Project& p) { return p.id == id; });
        try {
            projects_.push_back(readProjectFile(root_ / id.text() / "project.json"));
        } catch (const std::exception&) {
            // gone or unreadable: left out, as reload() leaves it out
        }
    }
    sortNewestFirst();
    notify();
}

std::optional<Project> ProjectStore::project(const Uuid& id) const {
    auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project& p) { return p.id == id; });
    if (it == projects_.end()) return std::nullopt;
    return *it;
}

SaveResult saveProjectFile(const fs::path& folder, const Project& project, const Project* expected) {
    SaveResult result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return result;  // deleted meanwhile: never bring it back
    ProjectLock lock(folder);
    if (expected) {
        try {
            Project disk = readProjectFile(folder / "project.json");
            if (!sameContent(disk, *expected)) {
                result.outcome = SaveResult::Outcome::changedOnDisk;
                result.project = std::move(disk);
                return result;
            }
        } catch (const std::exception&) {
            // A file that cannot be read holds nothing to keep: ours replaces it.
        }
    }
    try {
        result.project = writeProject(folder, project);
        result.outcome = SaveResult::Outcome::written;
    } catch (const SaveError& e) {
        // The old file stays whole.
        result.outcome = SaveResult::Outcome::failed;
        result.error = e.error();
    }
    return result;
}

void ProjectStore::list(const Project& project) {
    auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project& x) { return x.id == project.id; });
    if (it != projects_.end()) *it = project;
    else projects_.insert(projects_.begin(), project);
    sortNewestFirst();
}

void ProjectStore::saved(const SaveResult& result) {
    if (result.outcome != SaveResult::Outcome::written && result.outcome != SaveResult::Outcome::changedOnDisk)
        return;
    list(result.project);
    notify();
}

SaveResult ProjectStore::save(const Project& project, const Project* expected) {
    SaveResult result = saveProjectFile(root_ / project.id.text(), project, expected);
    saved(result);
    return result;
}

void ProjectStore::add(const Project& project) {
    std::erase_if(projects_, [&](const Project& p) { return p.id == project.id; });
    projects_.insert(projects_.begin(), project);
    const SaveResult result = saveProjectFile(root_ / project.id.text(), project);
    if (result.written()) list(result.project);
    notify();
}

void ProjectStore::remove(const Uuid& id) {
    std::error_code ignored;
    fs::remove_all(root_ / id.text(), ignored);
    PreviewMedia::remove(PreviewMedia::folder(PreviewMedia::defaultRoot(), id.text()));
    CacheBudget::removeProject(files::programCache(), id.text());  // its peaks and the rest
    std::erase_if(projects_, [&](const Project& p) { return p.id == id; });
    notify();
}

Project ProjectStore::makeProject(const fs::path& from, const fs::path& root, bool move,
                                  std::optional<std::string> name, std::stop_token stop,
                                  const files::CopyProgress& progress) {
    Project p;
    p.camera.follow = true;          // "Keep the speaker in frame" starts on
    p.style.clearOfButtons = true;   // and captions clear of the apps' buttons
    const fs::path folder = root / p.id.text();
    std::string extension = from.extension().string();
    extension = extension.empty() ? "mov" : validUtf8(text::lowercaseAscii(extension.substr(1)));
    p.videoFile = "video." + extension;
    p.name = name ? *name : validUtf8(from.stem().string());
    const fs::path video = folder / p.videoFile;

    // How the video came in decides how to undo it: a renamed file goes
    // back to where it was (removing the folder would lose the user's only
    // copy); a copy is simply removed with the folder.
    bool renamed = false;
    bool copiedForMove = false;
    auto undo = [&] {
        std::error_code ignored;
        if (renamed && ::rename(video.c_str(), from.c_str()) != 0) return;  // keep the folder: it holds the video
        fs::remove_all(folder, ignored);
    };

    try {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw CopyError{ec.value()};
        if (move) {
            struct stat st {};
            if (::stat(from.c_str(), &st) != 0) throw CopyError{errno};
            if (S_ISDIR(st.st_mode)) throw CopyError{EISDIR};
            if (::rename(from.c_str(), video.c_str()) == 0) {
                renamed = true;
            } else if (errno == EXDEV) {
                // Another file system: copy, make the copy durable, and only
                // then remove the original, so a crash never loses both.
                copyFile(from, video, true, {}, progress);
                copiedForMove = true;
            } else {
                throw CopyError{errno};
            }
        } else {
            copyFile(from, video, false, stop, progress);
            if (stop.stop_requested()) throw Cancelled();
        }
    } catch (const CopyError& e) {
        undo();
        throw CaptionError::copyFailed(copyFailure(e.error));
    } catch (const TooLittleRoom& e) {
        undo();
        throw CaptionError::copyFailed("there is not enough room on the disk (the video takes " + sizeText(e.need) +
                                       ", " + sizeText(e.free) + " are free)");
    } catch (const StillGrowing&) {
        undo();
        throw CaptionError::copyFailed(
            "the file changed while it was copied. If it is still being recorded or saved, import it once that is done");
    } catch (const Cancelled&) {
        undo();
        throw;
    }

    try {
        VideoPipeline::SourceInfo info = VideoPipeline::info(video);
        p.duration = info.duration;
    } catch (...) {
        undo();
        throw CaptionError::notAVideo();
    }
    p.trimStart = 0;
    p.trimEnd = p.duration;
    p.languageID.clear();

    try {
        files::writeAtomically(folder / "project.json", projectFileText(p));
    } catch (...) {
        // A folder without a readable project file would never be listed
        // and so never deleted: it must not stay behind with a video in it.
        undo();
        throw;
    }
    if (copiedForMove) {
        std::error_code ignored;
        fs::remove(from, ignored);
    }
    return p;
}

}  // namespace orvana
