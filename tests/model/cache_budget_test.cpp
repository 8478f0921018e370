/*
 * Checks the rules that keep a cache of per-project files within a byte budget, first as plain
 * arithmetic, then on a real small disk. The first two tests pass sizes straight to budget, plan
 * and mayGrow, so no files are touched. The last one runs the chain in the order it depends on:
 * files are written and marked opened, scan measures them, plan picks projects from that result
 * and the free bytes, and remove deletes what plan named.
 */
#include "model/cache_budget.h"
#include "model/uuid.h"
#include "support/faults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

namespace orvana {
namespace {

namespace fs = std::filesystem;
using namespace CacheBudget;

constexpr std::uint64_t GB = gigabyte;

// A chosen value of 0 means no choice was made, so the default applies. With 500 GB free a quarter
// is 125 GB and the 20 GB cap wins; with 8 GB free and 4 GB cached, a quarter of 12 is 3 GB.
TEST(CacheBudget, TheDefaultIsTheSmallerOfTwentyGigabytesAndAQuarterOfWhatTheCacheMayUse) {
    struct Case {
        std::uint64_t chosen, free, cache, expected;
    } cases[] = {
        {0, 500 * GB, 0, 20 * GB},
        {0, 8 * GB, 4 * GB, 3 * GB},  // what the cache holds counts as room it may use
        {0, 0, 0, 0},
        {5 * GB, 1 * GB, 0, 5 * GB},  // the user's choice stands
    };
    for (const Case& c : cases) EXPECT_EQ(budget(c.chosen, c.free, c.cache), c.expected) << c.chosen << " " << c.free;
}

// Four projects' files and a shared gigabyte, 17 GB in all: "open" is the
// open project's, "never" was never opened, "old" before "mid".
TEST(CacheBudget, TheLeastRecentlyOpenedGoFirstAndACopyStartsOnlyWhenItFits) {
    Contents c;
    c.shared = 1 * GB;
    // The third field orders the projects by last opening, 0 meaning never opened. They are listed
    // out of that order, so plan has to sort them itself.
    c.projects = {{"mid", 5 * GB, 2, {}}, {"open", 4 * GB, 3, {}}, {"old", 6 * GB, 1, {}}, {"never", 1 * GB, 0, {}}};
    const std::set<std::string> open{"open"};
    struct Case {
        const char* what;
        std::uint64_t need, budget, free;
        std::set<std::string> keep;
        Plan expected;
    } cases[] = {
        {"room in the budget", 5 * GB, 30 * GB, 50 * GB, open, {true, {}}},
        {"the oldest make room", 5 * GB, 20 * GB, 50 * GB, open, {true, {"never", "old"}}},
        {"all but the open one make room", 14 * GB, 20 * GB, 50 * GB, open, {true, {"never", "old", "mid"}}},
        {"no room even then: nothing removed", 16 * GB, 20 * GB, 50 * GB, open, {false, {}}},
        {"a lowered budget is kept", 0, 10 * GB, 50 * GB, open, {false, {"never", "old"}}},
        {"the disk keeps 2 GB free", 5 * GB, 30 * GB, 6 * GB, open, {true, {"never"}}},
        {"a disk filled by others gets room back", 0, 30 * GB, 1 * GB, open, {false, {"never"}}},
        {"too little room, all kept", 5 * GB, 30 * GB, 3 * GB, {"open", "mid", "old", "never"}, {false, {}}},
        {"too little room on the disk", 5 * GB, 30 * GB, 3 * GB, {"open", "mid", "old"}, {false, {}}},
    };
    // Needing 5 GB under a 20 GB budget starts at 17 + 5 = 22; dropping "never" gives 21 and "old"
    // 15, so "mid" stays. Needing 16 GB still leaves 21 after all three go, so the copy is refused
    // and nothing is deleted in vain. Removals come with a refusal only where the cache already
    // breaks a limit without the copy, as with the lowered budget: 17, 16, then exactly 10.
    for (const Case& k : cases) EXPECT_EQ(plan(c, k.need, k.budget, k.free, k.keep), k.expected) << k.what;
    // The first two sizes are added and held against the third: 10 + 9 fits in 20, 10 + 11 does
    // not.
    EXPECT_TRUE(mayGrow(10 * GB, 9 * GB, 20 * GB, 3 * GB));
    EXPECT_FALSE(mayGrow(10 * GB, 11 * GB, 20 * GB, 3 * GB)) << "over the budget";
    EXPECT_FALSE(mayGrow(10 * GB, 1 * GB, 20 * GB, 2 * GB - 1)) << "under 2 GB free";
}

// Writes real bytes, so the file takes up disk space; the temporary stream closes at the end of
// its statement, before anything is measured.
void writeFile(const fs::path& file, std::size_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

// On a tiny disk of its own, which is always under 2 GB free: the cache
// found by kind and project, and what the rules remove really gone, the
// open project's files and the shared ones kept, the disk's free bytes
// grown by as much.
TEST(CacheBudget, ACacheOnATinyDiskIsScannedAndGivesRoomBack) {
    const fs::path dir = fs::temp_directory_path() / ("orv-cache-" + Uuid::random().text());
    fs::create_directories(dir);
    // Declared outside the inner block, so the folder is deleted after the disk object is
    // destroyed, also when a skip or a failed ASSERT returns early. The error_code overload keeps
    // the destructor from throwing.
    struct RemovedLast {
        fs::path dir;
        ~RemovedLast() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removed{dir};
    {
        testing::TinyDisk disk(dir, std::size_t{8} << 20);
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        const fs::path root = dir / "Orvana";
        const std::string a = Uuid::random().text(), b = Uuid::random().text(), c = Uuid::random().text();
        writeFile(root / "Preview" / a / "preview.mp4", 2 << 20);
        writeFile(root / "Peaks" / a / "peaks", 512 << 10);
        writeFile(root / "Preview" / b / "preview.mp4", 2 << 20);
        writeFile(root / "Preview" / c / "preview.mp4", 1 << 20);
        writeFile(root / "Exports" / "export-1.mp4", 512 << 10);
        markOpened(root, c);
        markOpened(root, a);
        markOpened(root, b);
        const auto now = fs::file_time_type::clock::now();
        // The three marks are made moments apart, so their times are set back by hours to make the
        // order certain: c, then a, then b.
        fs::last_write_time(root / "Opened" / c, now - std::chrono::hours(3));
        fs::last_write_time(root / "Opened" / a, now - std::chrono::hours(2));
        EXPECT_EQ(fs::status(root / "Opened").permissions() & fs::perms::all, fs::perms::owner_all);

        const Contents found = scan(root);
        ASSERT_EQ(found.projects.size(), 3u);
        EXPECT_GE(found.of(a), std::uint64_t{5} << 19) << "its preview copy and its peaks";
        // The upper bound would catch another project's files being counted as a's 2.5 MiB.
        EXPECT_LT(found.of(a), std::uint64_t{3} << 20);
        EXPECT_GE(found.shared, std::uint64_t{512} << 10);
        const std::uint64_t before = freeBytes(root).value();
        EXPECT_GE(before + found.total(), std::uint64_t{7} << 20);
        EXPECT_LE(before + found.total(), std::uint64_t{8} << 20);

        // Under 2 GB free: every project but the open one goes, oldest first,
        // and a copy may not start.
        const Plan p = plan(found, 1 << 20, 1 * GB, before, {b});
        // The budget of 1 GB is far above the 6 MiB written, so it is the free space floor alone
        // that forces these removals.
        EXPECT_EQ(p, (Plan{false, {c, a}}));
        remove(found, p.remove);
        EXPECT_FALSE(fs::exists(root / "Preview" / a));
        EXPECT_FALSE(fs::exists(root / "Peaks" / a));
        EXPECT_FALSE(fs::exists(root / "Preview" / c));
        EXPECT_TRUE(fs::exists(root / "Preview" / b / "preview.mp4"));
        EXPECT_TRUE(fs::exists(root / "Exports" / "export-1.mp4"));
        // 3.5 MiB must come back: 2.5 from a and 1 from c.
        EXPECT_GE(freeBytes(root).value(), before + (std::uint64_t{7} << 19));
        EXPECT_EQ(freeBytes(root / "not" / "made" / "yet"), freeBytes(root)) << "read at the nearest folder";

        // With an empty keep set even b, spared until now, goes.
        const Contents left = clear(root, {});
        EXPECT_TRUE(left.projects.empty());
        EXPECT_TRUE(fs::exists(root / "Exports" / "export-1.mp4")) << "shared files are not a project's";
    }
}

}  // namespace
}  // namespace orvana
