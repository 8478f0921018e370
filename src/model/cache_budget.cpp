/*
 * Measures the cache folder, decides which projects' files have to go, and deletes them. scan()
 * turns the folder into a Contents snapshot; plan() ranks its holdings without touching the disk,
 * and remove() deletes the paths the same snapshot recorded, so a plan has to be carried out by a
 * separate call. Nothing is kept in memory between calls: the stamp markOpened() writes is read
 * back by the next scan() as the time that orders the removals.
 */
#include "model/cache_budget.h"

#include "model/files.h"
#include "model/uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace orvana::CacheBudget {

namespace fs = std::filesystem;

namespace {

// A kind folder like the others, so a project's stamp counts among its places and is deleted along
// with its files.
constexpr const char* openedKind = "Opened";

// Bytes a file takes on disk: its blocks.
std::uint64_t fileBytes(const struct stat& st) { return static_cast<std::uint64_t>(st.st_blocks) * 512; }

}  // namespace

std::optional<std::uint64_t> freeBytes(const fs::path& path) {
    fs::path at = path;
    for (;;) {
        struct statvfs v {};
        if (::statvfs(at.c_str(), &v) == 0) return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
        // Only a missing path makes the search climb, since a cache folder not made yet will lie
        // on its parent's file system. Another error, or running out of parents, gives nothing.
        if (errno != ENOENT || !at.has_parent_path() || at.parent_path() == at) return std::nullopt;
        at = at.parent_path();
    }
}

// With 30 GB free and 10 GB cached this gives 10 GB; with 100 GB free and 20 GB cached the quarter
// is 30 GB, so the 20 GB cap applies.
std::uint64_t defaultBudget(std::uint64_t free, std::uint64_t cache) { return std::min(largestDefault, (free + cache) / 4); }

std::uint64_t budget(std::uint64_t chosen, std::uint64_t free, std::uint64_t cache) {
    return chosen > 0 ? chosen : defaultBudget(free, cache);
}

std::uint64_t Contents::total() const {
    std::uint64_t n = shared;
    for (const Holding& h : projects) n += h.bytes;
    return n;
}

std::uint64_t Contents::of(const std::string& project) const {
    for (const Holding& h : projects)
        if (h.project == project) return h.bytes;
    return 0;
}

std::uint64_t bytesUnder(const fs::path& place) {
    struct stat st {};
    if (::lstat(place.c_str(), &st) != 0) return 0;
    std::uint64_t n = fileBytes(st);
    if (!S_ISDIR(st.st_mode)) return n;
    std::error_code ec;
    // An error while walking ends the loop, and the bytes counted up to then are returned.
    for (fs::recursive_directory_iterator it(place, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (::lstat(it->path().c_str(), &st) == 0) n += fileBytes(st);
    }
    return n;
}

Contents scan(const fs::path& root) {
    Contents c;
    std::map<std::string, Holding> byProject;
    std::error_code ec;
    for (fs::directory_iterator kind(root, ec), end; !ec && kind != end; kind.increment(ec)) {
        struct stat st {};
        if (::lstat(kind->path().c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            c.shared += fileBytes(st);
            continue;
        }
        c.shared += fileBytes(st);  // the kind's folder itself
        const bool opened = kind->path().filename() == openedKind;
        std::error_code inner;
        for (fs::directory_iterator it(kind->path(), inner); !inner && it != end; it.increment(inner)) {
            const std::string name = it->path().filename().string();
            const std::uint64_t bytes = bytesUnder(it->path());
            // Only a name that parses as an id makes an entry removable; everything else goes into
            // the shared bytes, which count against the budget but are in no Holding.
            if (!Uuid::parse(name)) {
                c.shared += bytes;
                continue;
            }
            // Folders of the same id under different kinds add up in one Holding.
            Holding& h = byProject[name];
            h.project = name;
            h.bytes += bytes;
            h.places.push_back(it->path());
            if (opened && ::lstat(it->path().c_str(), &st) == 0)
                h.opened = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
        }
    }
    for (auto& [id, h] : byProject) c.projects.push_back(std::move(h));
    return c;
}

void markOpened(const fs::path& root, const std::string& project) {
    try {
        files::Descriptor folder = files::privateFolder(root / openedKind);
        files::Descriptor stamp{::openat(folder.get(), project.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
        // Opening a stamp that already exists leaves its modification time alone, so it is set to
        // now explicitly.
        if (stamp) ::futimens(stamp.get(), nullptr);
    } catch (const std::exception&) {
        // Not recorded: the project's files only look older than they are.
    }
}

Plan plan(const Contents& contents, std::uint64_t need, std::uint64_t budget, std::uint64_t free,
          const std::set<std::string>& keep) {
    // Kept projects are left out of the candidates, but their bytes still count in the total
    // below.
    std::vector<const Holding*> order;
    for (const Holding& h : contents.projects)
        if (!keep.contains(h.project)) order.push_back(&h);
    // Least recently opened first; of those opened at once, the larger
    // first, so fewer go; then by id, so the plan is the same every time.
    std::sort(order.begin(), order.end(), [](const Holding* a, const Holding* b) {
        if (a->opened != b->opened) return a->opened < b->opened;
        if (a->bytes != b->bytes) return a->bytes > b->bytes;
        return a->project < b->project;
    });
    Plan out;
    std::uint64_t total = contents.total();
    // Shared by both removal loops, so the second goes on where the first stopped.
    std::size_t next = 0;
    auto removeNext = [&](std::vector<std::string>& into, std::uint64_t& t, std::uint64_t& f) {
        const Holding* h = order[next++];
        into.push_back(h->project);
        // Held at zero because an unsigned subtraction would wrap round to a huge total.
        t -= std::min(t, h->bytes);
        f += h->bytes;
    };
    while (next < order.size() && (total > budget || free < freeFloor)) removeNext(out.remove, total, free);
    if (need == 0) return out;
    auto fits = [&](std::uint64_t t, std::uint64_t f) { return t + need <= budget && f >= need + freeFloor; };
    std::vector<std::string> more;
    // Tried on copies, so removals that still don't make room can be dropped. With a 20 GB budget,
    // 19 GB held, 10 GB free and 5 GB needed, removing an oldest project of 8 GB leaves 11 + 5 =
    // 16 GB held and 18 GB free, which fits.
    std::uint64_t t = total, f = free;
    while (next < order.size() && !fits(t, f)) removeNext(more, t, f);
    if (!fits(t, f)) return out;
    out.remove.insert(out.remove.end(), more.begin(), more.end());
    out.start = true;
    return out;
}

bool mayGrow(std::uint64_t others, std::uint64_t growing, std::uint64_t budget, std::uint64_t free) {
    // What the file has written so far is already missing from the free bytes, so only the floor
    // is compared here.
    return others + growing <= budget && free >= freeFloor;
}

void remove(const Contents& contents, const std::vector<std::string>& projects) {
    for (const Holding& h : contents.projects) {
        if (std::find(projects.begin(), projects.end(), h.project) == projects.end()) continue;
        for (const fs::path& place : h.places) {
            std::error_code ignored;
            // The error code keeps a failed removal from throwing, and the loop goes on to the
            // next place.
            fs::remove_all(place, ignored);
        }
    }
}

void removeProject(const fs::path& root, const std::string& project) {
    // The name is joined to a path that is deleted recursively: an empty one would name the whole
    // kind folder, and ".." the folder above it.
    if (!Uuid::parse(project)) return;
    std::error_code ec;
    for (fs::directory_iterator kind(root, ec), end; !ec && kind != end; kind.increment(ec)) {
        std::error_code ignored;
        // is_directory() follows symbolic links, so links are excluded separately to keep the
        // removal inside the root.
        if (kind->is_directory(ignored) && !kind->is_symlink(ignored)) fs::remove_all(kind->path() / project, ignored);
    }
}

Contents clear(const fs::path& root, const std::set<std::string>& keep) {
    const Contents before = scan(root);
    std::vector<std::string> gone;
    for (const Holding& h : before.projects)
        if (!keep.contains(h.project)) gone.push_back(h.project);
    remove(before, gone);
    // Scanned again rather than computed, because removals can fail without a report.
    return scan(root);
}

}  // namespace orvana::CacheBudget
