// The cache budget: every file the program can make again lives under its
// cache folder (files::programCache()), and all of it together stays under
// one budget, so that preview copies of hour-long videos (6 to 14 GB each),
// waveform peaks and whatever else is derived can never fill the disk.
//
// The folder is laid out by kind, then by project: "<kind>/<project id>"
// ("Preview/<id>", which holds the preview copy and the waveform peaks)
// holds what one project's files were made into, and whatever else sits there (exports in progress, trimmed
// dictionaries) is shared and never removed by these rules. When a project
// was last opened is the modification time of "Opened/<id>" (markOpened).
//
// The rules are pure functions of what scan() found and of the disk's free
// bytes: which projects' files to remove, least recently opened first and
// never those of a project kept (the one open, the one being made), and
// whether a new file of an expected size may be made at all. The disk's
// free space is always read through freeBytes(), so a test can point it at
// a tiny file system of its own.
//
// Every function may run on any thread; removing a project's files while
// another thread makes them is the caller's to avoid.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvana::CacheBudget {

inline constexpr std::uint64_t gigabyte = 1'000'000'000;
// The most the default budget ever is.
inline constexpr std::uint64_t largestDefault = 20 * gigabyte;
// The free space the cache never takes the disk below.
inline constexpr std::uint64_t freeFloor = 2 * gigabyte;

// The bytes an unprivileged user may still write on the file system that
// holds `path` (or the nearest folder above it that exists); nothing when
// it cannot be read.
[[nodiscard]] std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path);

// The smaller of 20 GB and a quarter of the space the cache may use: the
// disk's free bytes plus what the cache holds already (which it could give
// back), so the budget does not shrink as the cache fills.
[[nodiscard]] std::uint64_t defaultBudget(std::uint64_t freeBytes, std::uint64_t cacheBytes);

// The budget in force: `chosen` bytes when the user chose a size (> 0),
// else defaultBudget().
[[nodiscard]] std::uint64_t budget(std::uint64_t chosen, std::uint64_t freeBytes, std::uint64_t cacheBytes);

// What one project's derived files hold.
struct Holding {
    std::string project;                        // the id, as the folders name it
    std::uint64_t bytes = 0;                    // every file under its folders
    long long opened = 0;                       // when last opened, ns since the epoch; 0: never
    std::vector<std::filesystem::path> places;  // its "<kind>/<id>" folders and files
    friend bool operator==(const Holding&, const Holding&) = default;
};

struct Contents {
    std::vector<Holding> projects;  // in no particular order
    std::uint64_t shared = 0;       // bytes of everything else
    [[nodiscard]] std::uint64_t total() const;
    [[nodiscard]] std::uint64_t of(const std::string& project) const;  // 0 when it holds nothing
};

// What the cache folder `root` holds now. Files count by the blocks they
// take on disk (a sparse or half-written file by what it really takes);
// symbolic links are not followed. A missing folder holds nothing.
[[nodiscard]] Contents scan(const std::filesystem::path& root);

// The bytes of the files under one folder or of one file, counted as scan()
// counts them.
[[nodiscard]] std::uint64_t bytesUnder(const std::filesystem::path& place);

// Records that the project was opened now: "Opened/<id>" under `root`,
// made private to the user. Failures are ignored (the project then only
// counts as opened long ago).
void markOpened(const std::filesystem::path& root, const std::string& project);

// What to do before making a file of `need` bytes for a project in `keep`
// (0: nothing is to be made, only the budget kept).
struct Plan {
    bool start = false;               // the file may be made
    std::vector<std::string> remove;  // projects whose files go first, in this order
    friend bool operator==(const Plan&, const Plan&) = default;
};

// The rules: first, while the cache holds more than `budget` or the disk
// has less than freeFloor free, the least recently opened projects' files
// go (never those in `keep`): the budget may have been lowered, or the disk
// filled by something else. Then the new file may be made when, with more
// of those files removed if need be, the cache plus `need` fits the budget
// and the disk keeps freeFloor free after it; when even removing every one
// would not make room, nothing more is removed and start is false. Assumes
// the cache's files are on the disk `freeBytes` was read from.
[[nodiscard]] Plan plan(const Contents& contents, std::uint64_t need, std::uint64_t budget, std::uint64_t freeBytes,
                        const std::set<std::string>& keep);

// Whether a file that holds `growing` bytes so far may grow on, beside the
// `others` bytes the rest of the cache holds, with the disk at `freeBytes`.
[[nodiscard]] bool mayGrow(std::uint64_t others, std::uint64_t growing, std::uint64_t budget,
                           std::uint64_t freeBytes);

// Removes these projects' files (their places in `contents`). Never throws.
void remove(const Contents& contents, const std::vector<std::string>& projects);
// Removes one project's files of every kind under `root` (it was deleted).
// Never throws.
void removeProject(const std::filesystem::path& root, const std::string& project);

// Removes every project's files except those of projects in `keep`, and
// returns what the cache holds afterwards. Never throws.
Contents clear(const std::filesystem::path& root, const std::set<std::string>& keep);

}  // namespace orvana::CacheBudget
