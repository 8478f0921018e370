// The project library on disk: listing rules, saving, deleting, and making
// projects from video files.
#include "library/store.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "support/faults.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

using namespace orvana;
using orvana::testing::BadFile;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read straight away. An existing file is replaced.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A missing file reads as an empty string without an error, so comparisons with known content
// catch it.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A project folder written as the application writes it.
Project putProject(const fs::path& root, const std::string& name, double updated) {
    Project p;
    p.name = name;
    // The date is written straight to the file without going through save, which would stamp the
    // current time. That lets tests fix the order with small numbers such as 100 and 200.
    p.updated = Date{updated};
    fs::create_directories(root / p.id.text());
    write(root / p.id.text() / "project.json", projectFileText(p));
    return p;
}

// Keeps the store's own order, so comparing the result checks the sorting along with the content.
std::vector<std::string> names(const ProjectStore& s) {
    std::vector<std::string> out;
    for (const auto& p : s.projects()) out.push_back(p.name);
    return out;
}

// Directory order is unspecified, so the names are sorted to make comparisons stable. Leftover
// temporary files show up here too.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(ProjectStore, ListsOnlyReadableUuidFoldersNewestFirst) {
    TempDir tmp;
    fs::path root = tmp.path();
    putProject(root, "older", 100);
    putProject(root, "newest", 300);
    putProject(root, "middle", 200);
    fs::create_directories(root / "Holiday");
    write(root / "Holiday" / "project.json", "{}");                      // not a UUID name
    fs::create_directories(root / "5A6B7C8D-0000-4000-8000-00000000000A");  // no project.json
    fs::create_directories(root / "5A6B7C8D-0000-4000-8000-00000000000B");
    write(root / "5A6B7C8D-0000-4000-8000-00000000000B" / "project.json", "[1, 2]");  // not an object
    write(root / "5A6B7C8D-0000-4000-8000-00000000000C", "{}");                        // a file
    fs::create_directories(root / "5A6B7C8D-0000-4000-8000-00000000000D");
    // The id inside the file disagrees with the folder's name on purpose. Its date of 50 puts it
    // behind the others, the oldest of which has 100.
    write(root / "5A6B7C8D-0000-4000-8000-00000000000D" / "project.json",
          R"({"id": "11111111-2222-4333-8444-555555555555", "name": "renamed folder", "updated": 50})");

    ProjectStore store(root);
    EXPECT_EQ(names(store), (std::vector<std::string>{"newest", "middle", "older", "renamed folder"}));
    auto renamed = store.project(*Uuid::parse("5A6B7C8D-0000-4000-8000-00000000000D"));
    ASSERT_TRUE(renamed) << "the folder's name is the id";
    EXPECT_EQ(renamed->name, "renamed folder");
    // The id written inside the file finds nothing, so a folder that was copied or renamed by hand
    // cannot pass for another project.
    EXPECT_FALSE(store.project(*Uuid::parse("11111111-2222-4333-8444-555555555555")));
}

// A change of one project.json re-reads that project, not the library.
TEST(ProjectStore, ReloadingSomeProjectsReadsThemAlone) {
    TempDir tmp;
    const fs::path root = tmp.path();
    Project a = putProject(root, "a", 100);
    Project b = putProject(root, "b", 200);
    const Project gone = putProject(root, "gone", 300);
    // The store reads the library here, before the files are changed, and so holds the old state
    // of a, b and gone.
    ProjectStore store(root);
    int changes = 0;
    store.onChange([&] { ++changes; });

    a.name = "a, changed";
    write(root / a.id.text() / "project.json", projectFileText(a));
    // b changes on disk but is left out of the reload. Its old name in the list below is the proof
    // that it was not read again.
    b.name = "b, changed but not named";
    write(root / b.id.text() / "project.json", projectFileText(b));
    fs::remove_all(root / gone.id.text());
    const Project fresh = putProject(root, "fresh", 400);
    // One id for each kind of change: a was rewritten, gone was deleted and fresh is new to the
    // store.
    store.reload({a.id, gone.id, fresh.id});
    EXPECT_EQ(names(store), (std::vector<std::string>{"fresh", "b", "a, changed"}));
    // Three projects were reloaded but listeners hear of it once, so a window redraws a single
    // time for the batch.
    EXPECT_EQ(changes, 1);
}

TEST(ProjectStore, AMissingOrUnreadableRootListsNothing) {
    TempDir tmp;
    fs::path file = fs::path(tmp.path()) / "a file";
    write(file, "");
    // The constructor must cope with a root that can neither be read nor created, and give an
    // empty list instead of throwing.
    ProjectStore store(file / "Projects");  // cannot be made under a file
    EXPECT_TRUE(store.projects().empty());
}

TEST(ProjectStore, SavesAtomicallyAndListsTheLatestSaveFirst) {
    TempDir tmp;
    Project a = putProject(tmp.path(), "a", 100);
    Project b = putProject(tmp.path(), "b", 200);
    ProjectStore store(fs::path(tmp.path()));
    int changes = 0;
    store.onChange([&] { ++changes; });

    a.name = "a, renamed";
    // Taken before the save so that the new date can be compared with it. The check allows
    // equality because both readings may fall on the same clock tick.
    Date before = Date::now();
    store.save(a);
    // a started with the older date, 100 against 200, and leads now because saving stamps it with
    // the current time.
    EXPECT_EQ(names(store), (std::vector<std::string>{"a, renamed", "b"}));
    EXPECT_GE(store.projects()[0].updated, before);
    store.save(b);
    EXPECT_EQ(names(store), (std::vector<std::string>{"b", "a, renamed"}));
    EXPECT_EQ(changes, 2);

    fs::path folder = fs::path(tmp.path()) / a.id.text();
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"project.json"})) << "no temporary file stays";
    // Compared with the store's project and not with the local a, because the date stamped by the
    // save is in the stored one.
    EXPECT_EQ(readAll(folder / "project.json"), projectFileText(*store.project(a.id)));
    // A second store reads the files afresh. Equality with the first shows that the text form
    // keeps what the list holds, dates included.
    EXPECT_EQ(ProjectStore(fs::path(tmp.path())).projects(), store.projects()) << "what was saved reads back";
}

// A disk that fills and a project file made immutable: the save says why,
// and the file and the list keep the last good save.
TEST(ProjectStore, AFailedSaveSaysWhyAndKeepsTheLastGoodSave) {
    // Each fault is paired with the errno that the save must report and the wording made from it,
    // so the test covers both the code and its translation.
    struct Case {
        const char* fault;
        int error;
        std::string reason;
    } cases[] = {
        {"immutable file", EPERM, "the project file is locked against changes"},
        {"full disk", ENOSPC, "the disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir tmp;
        const fs::path root = fs::path(tmp.path()) / "Projects";
        fs::create_directories(root);
        // 256 KiB, small enough to fill at once. It is mounted over the projects folder, so it
        // must be in place before the project is written there.
        orvana::testing::TinyDisk disk(root, 256 << 10);
        // Only the full disk needs the mount. The immutable file can be tried on whatever file
        // system the temporary folder is on.
        if (std::string(c.fault) == "full disk" && !disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        Project p = putProject(root, "before", 100);
        const fs::path file = root / p.id.text() / "project.json";
        ProjectStore store(root);
        int changes = 0;
        store.onChange([&] { ++changes; });
        const std::string before = readAll(file);

        // Filled in only for the immutable case. Being declared after the disk and the temporary
        // folder, it is destroyed before them.
        std::optional<orvana::testing::Immutable> locked;
        if (c.error == ENOSPC) disk.fill();
        else if (!locked.emplace(file).set()) GTEST_SKIP() << "no immutable flag on this file system";
        p.name = "after";
        const SaveResult failed = store.save(p);
        EXPECT_EQ(failed.outcome, SaveResult::Outcome::failed);
        EXPECT_EQ(failed.error, c.error);
        EXPECT_EQ(saveFailureReason(failed.error), c.reason);
        EXPECT_EQ(readAll(file), before);
        // A save that writes a temporary file first must clear it away when it fails, even on a
        // disk with no space left.
        EXPECT_EQ(entries(root / p.id.text()), (std::vector<std::string>{"project.json"})) << "no temporary file stays";
        EXPECT_EQ(names(store), (std::vector<std::string>{"before"}));
        // Nothing changed in the list, so listeners must not be told of a change.
        EXPECT_EQ(changes, 0);

        // With the fault gone, the same save goes through.
        disk.free();
        if (locked) locked->lift();
        EXPECT_TRUE(store.save(p).written());
        // Read from the file and not from the store, since the retry has to reach the disk and not
        // just the list.
        EXPECT_EQ(readProjectFile(file).name, "after");
        EXPECT_EQ(names(store), (std::vector<std::string>{"after"}));
    }
}

// An editor saves over what it last read; a file changed meanwhile by
// another program is not written over but handed back.
TEST(ProjectStore, ASaveOverAnOlderReadHandsBackWhatTheDiskHolds) {
    TempDir tmp;
    const Project read = putProject(tmp.path(), "read", 100);
    ProjectStore store(fs::path(tmp.path()));
    const fs::path file = fs::path(tmp.path()) / read.id.text() / "project.json";

    // Another program renames it; the editor's change of style must not undo that.
    Project elsewhere = read;
    elsewhere.name = "renamed elsewhere";
    // Goes to the file directly, past the store, which still lists the old name. That is the
    // situation an editor is in when another program writes.
    changeProjectFile(file.parent_path(), [&](Project& p) { p.name = elsewhere.name; });
    // Starts from the old read, so it carries the old name along with the new size. Written as it
    // stands, it would undo the rename.
    Project mine = read;
    mine.style.size = 0.09;
    // The second argument is what the editor last read. The disk holds something else by now, so
    // the save is refused and hands back the project found there.
    const SaveResult refused = store.save(mine, &read);
    EXPECT_EQ(refused.outcome, SaveResult::Outcome::changedOnDisk);
    EXPECT_EQ(refused.project.name, "renamed elsewhere");
    EXPECT_EQ(readProjectFile(file).name, "renamed elsewhere");
    // The refused save also brings the store's own list up to date with the disk.
    EXPECT_EQ(names(store), (std::vector<std::string>{"renamed elsewhere"}));

    // Over what the disk holds now it is written, and reads back as returned.
    mine.name = refused.project.name;
    // The editor has taken over the foreign name and passes the handed-back project as its base.
    // That matches the disk, so the same change of size now goes through.
    const SaveResult written = store.save(mine, &refused.project);
    ASSERT_TRUE(written.written());
    EXPECT_EQ(readProjectFile(file), written.project);
    EXPECT_DOUBLE_EQ(written.project.style.size, 0.09);

    // A change that changes nothing writes nothing.
    const std::string text = readAll(file);
    // The callback assigns a value to itself. The file text must stay the same to the byte, which
    // means that the date is not renewed either.
    const Project same = changeProjectFile(file.parent_path(), [](Project& p) { p.maxWords = p.maxWords; });
    EXPECT_EQ(same, written.project);
    EXPECT_EQ(readAll(file), text);
}

TEST(ProjectStore, DeleteRemovesTheFolderAndALaterSaveWritesNothing) {
    TempDir tmp;
    Project a = putProject(tmp.path(), "a", 100);
    Project b = putProject(tmp.path(), "b", 200);
    fs::path folder = fs::path(tmp.path()) / a.id.text();
    // A second file in the folder means that removing the project has to take the whole folder and
    // not just project.json.
    write(folder / "video.mov", "the copy");
    ProjectStore store(fs::path(tmp.path()));
    int changes = 0;
    store.onChange([&] { ++changes; });

    store.remove(a.id);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(names(store), (std::vector<std::string>{"b"}));
    // The missing folder tells the store that the project was deleted. Creating it again here
    // would bring back a project without its video.
    store.save(a);  // an editor still holding the deleted project
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(names(store), (std::vector<std::string>{"b"}));
    // The one change is the removal. The later save wrote nothing and so must not notify.
    EXPECT_EQ(changes, 1);
}

TEST(ProjectStore, AddReplacesTheProjectWithTheSameId) {
    TempDir tmp;
    Project a = putProject(tmp.path(), "a", 100);
    putProject(tmp.path(), "b", 200);
    ProjectStore store(fs::path(tmp.path()));
    a.name = "a again";
    store.add(a);
    // a leads although the date it was made with, 100, is older than b's 200, and the list still
    // has two entries because the id matched.
    EXPECT_EQ(names(store), (std::vector<std::string>{"a again", "b"}));
    EXPECT_EQ(readProjectFile(fs::path(tmp.path()) / a.id.text() / "project.json").name, "a again");

    // A project whose folder is gone is listed, but nothing is written.
    Project orphan;
    orphan.name = "orphan";
    store.add(orphan);
    EXPECT_EQ(names(store)[0], "orphan");
    EXPECT_FALSE(fs::exists(fs::path(tmp.path()) / orphan.id.text()));
}

TEST(ProjectStore, DefaultRootFollowsXdgDataHome) {
    // Keeps a variable's value and puts it back when the test ends, so the changes below do not
    // reach other tests in this process.
    struct Env {
        const char* name;
        std::string old;
        bool had;
        explicit Env(const char* n) : name(n), had(std::getenv(n)) {
            // Copied into a string because the pointer from getenv may no longer be valid once
            // setenv changes the variable.
            if (had) old = std::getenv(n);
        }
        ~Env() {
            // A variable that was unset before is unset again. Setting it to an empty string would
            // be a different state.
            if (had) ::setenv(name, old.c_str(), 1);
            else ::unsetenv(name);
        }
    } xdg("XDG_DATA_HOME"), home("HOME");
    ::setenv("XDG_DATA_HOME", "/data/me", 1);
    ::setenv("HOME", "/home/me", 1);
    EXPECT_EQ(ProjectStore::defaultRoot(), fs::path("/data/me/Orvana/Projects"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // The base directory rules require absolute paths, so a relative XDG_DATA_HOME counts as unset
    // and the default below the home folder applies.
    EXPECT_EQ(ProjectStore::defaultRoot(), fs::path("/home/me/.local/share/Orvana/Projects"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With neither variable there is still a usable root, under the system's temporary folder.
    EXPECT_EQ(ProjectStore::defaultRoot(), fs::temp_directory_path() / "Orvana" / "Projects");
}

// The cases show how names are derived. The project takes the file name without its last extension
// unless a name is given; the video keeps that extension in lower case, or gets .mov when there is
// none; and a byte that is not UTF-8 becomes the replacement character EF BF BD.
TEST(MakeProject, CopiesTheVideoAndNamesTheProjectAfterIt) {
    TempDir tmp;
    fs::path root = fs::path(tmp.path()) / "Projects";
    struct Case {
        std::string file;
        std::optional<std::string> name;
        std::string expectedName, expectedVideo;
    } cases[] = {
        {"Holiday.MP4", std::nullopt, "Holiday", "video.mp4"},
        {"no extension", std::nullopt, "no extension", "video.mov"},
        {"clip.final.mkv", "Given name", "Given name", "video.mkv"},
        {"bad\xff.mp4", std::nullopt, "bad\xEF\xBF\xBD", "video.mp4"},  // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path source = fs::path(tmp.path()) / c.file;
        fs::copy_file(orvana::testing::video(), source);
        Project p = ProjectStore::makeProject(source, root, false, c.name);
        EXPECT_EQ(p.name, c.expectedName);
        EXPECT_EQ(p.videoFile, c.expectedVideo);
        EXPECT_NEAR(p.duration, 2, 0.05);
        EXPECT_EQ(p.trimStart, 0);
        // A new project starts untrimmed. The comparison is exact, so the end must be the measured
        // duration itself and not a rounded copy of it.
        EXPECT_EQ(p.trimEnd, p.duration);
        fs::path folder = root / p.id.text();
        EXPECT_EQ(readAll(folder / p.videoFile), readAll(source)) << "an exact copy";
        EXPECT_TRUE(fs::exists(source)) << "the user's file stays";
        Project read = readProjectFile(folder / "project.json");
        // The returned project and the file must agree in every compared field, so callers can go
        // on with the returned value without reading it again.
        EXPECT_EQ(read, p);
    }
    ProjectStore store(root);
    // Four videos went into one root, each in a folder named by its own id, and none replaced
    // another.
    EXPECT_EQ(store.projects().size(), 4u);
}

TEST(MakeProject, MovesWhenAsked) {
    TempDir tmp;
    fs::path root = fs::path(tmp.path()) / "Projects";
    fs::path source = fs::path(tmp.path()) / "take.mov";
    fs::copy_file(orvana::testing::video(), source);
    // Read before the move, because afterwards there is no source left to compare with.
    std::string bytes = readAll(source);
    Project p = ProjectStore::makeProject(source, root, true);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readAll(root / p.id.text() / "video.mov"), bytes);

    // From another file system the file is copied, then the original removed.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system at /dev/shm";
    // /dev/shm is usually a memory file system, and a rename cannot cross from one file system to
    // another. The project's id in the name keeps test runs apart.
    fs::path elsewhere = fs::path("/dev/shm") / ("orv-move-" + p.id.text() + ".mp4");
    fs::copy_file(orvana::testing::video(), elsewhere);
    Project q = ProjectStore::makeProject(elsewhere, root, true);
    EXPECT_FALSE(fs::exists(elsewhere));
    // Both sources are copies of the same fixture, so the bytes read for the first move serve here
    // too.
    EXPECT_EQ(readAll(root / q.id.text() / "video.mp4"), bytes);
}

TEST(MakeProject, FailuresLeaveNoFolderAndLoseNothing) {
    TempDir tmp;
    fs::path root = fs::path(tmp.path()) / "Projects";
    fs::create_directories(root);
    // Returns the error, or nothing when the project was made, so success fails the comparisons
    // below. The root is captured by reference, which lets the last check point it at another
    // folder. Other exception types pass through and fail the test.
    auto caught = [&](const fs::path& from, bool move) -> std::optional<CaptionError> {
        try {
            (void)ProjectStore::makeProject(from, root, move);
        } catch (const CaptionError& e) {
            return e;
        }
        return std::nullopt;
    };

    fs::path picture = orvana::testing::badFile(BadFile::png);
    EXPECT_EQ(caught(picture, false), CaptionError::notAVideo());
    EXPECT_TRUE(entries(root).empty());

    // Moving a file that turns out not to be a video puts it back.
    fs::path mine = fs::path(tmp.path()) / "notes.mp4";
    write(mine, "my only copy");
    EXPECT_EQ(caught(mine, true), CaptionError::notAVideo());
    // This is where a move could lose data: the file may already be in the project folder when it
    // is found not to be a video, so cleaning up must not take it along.
    EXPECT_EQ(readAll(mine), "my only copy");
    EXPECT_TRUE(entries(root).empty());

    // Both ways of bringing a file in must give the same messages, since a rename and a copy fail
    // at different steps.
    for (bool move : {false, true}) {
        EXPECT_EQ(caught(fs::path(tmp.path()) / "missing.mp4", move),
                  CaptionError::copyFailed("No such file or directory"));
        // The temporary folder itself is passed as the source. A rename could move a folder
        // without complaint, so it has to be refused explicitly.
        EXPECT_EQ(caught(tmp.path(), move), CaptionError::copyFailed("Is a directory"));
        EXPECT_TRUE(entries(root).empty());
    }

    // Stopped while copying: the half-made folder goes, the user's file stays.
    std::stop_source stop;
    // Requested before the call, so the outcome does not depend on how fast the copy runs.
    stop.request_stop();
    fs::path video = orvana::testing::video();
    EXPECT_THROW((void)ProjectStore::makeProject(video, root, false, std::nullopt, stop.get_token()), Cancelled);
    EXPECT_TRUE(entries(root).empty());
    EXPECT_TRUE(fs::exists(video));

    // A projects folder that cannot be made.
    write(fs::path(tmp.path()) / "plain file", "");
    root = fs::path(tmp.path()) / "plain file" / "Projects";
    // The parent of the new root is a regular file, so the folder cannot be created and the
    // system's reason appears in the message.
    EXPECT_EQ(caught(orvana::testing::video(), false), CaptionError::copyFailed("Not a directory"));
}

// Bringing a big file in onto a disk of its own: refused up front without
// room for it, given up when the disk fills during the copy or the file
// grows (it is still being recorded), each leaving no folder and the
// user's file as it was; with room, copied with progress by the percent.
TEST(MakeProject, ACopyNeedsRoomAStillDiskAndAFileThatStaysTheSame) {
    TempDir tmp;
    const fs::path root = fs::path(tmp.path()) / "Projects";
    fs::create_directories(root);
    // 48 MiB, so the 20 MiB recording fits when the disk is empty and does not once 30 MiB are
    // taken, which leaves 18.
    orvana::testing::TinyDisk disk(root, std::size_t{48} << 20);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path big = fs::path(tmp.path()) / "recording.mp4";
    // The content is no video. The errors expected below must therefore come from the copy, before
    // the file is examined. Its 20971520 bytes are the 21 MB in the first message, counted in
    // millions.
    write(big, std::string(std::size_t{20} << 20, 'v'));
    const std::string bigBytes = readAll(big);
    struct Case {
        const char* what;
        std::size_t taken;                       // bytes of the disk in use before
        std::function<void()> afterFirstPiece;   // what happens during the copy
        std::string message;                     // the start of the message
    } cases[] = {
        {"too little room", std::size_t{30} << 20, [] {},
         "The video could not be copied into the app: there is not enough room on the disk (the video takes 21 MB, "},
        {"the disk fills", 0, [&] { disk.fill(); }, "The video could not be copied into the app: the disk is full"},
        {"the file grows", 0, [&] { std::ofstream(big, std::ios::binary | std::ios::app) << "more"; },
         "The video could not be copied into the app: the file changed while it was copied. If it is still being "
         "recorded or saved, import it once that is done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the recording, because a case may have appended to it.
        write(big, bigBytes);
        if (c.taken) write(root / "taken", std::string(c.taken, 't'));
        std::vector<std::uint64_t> seen;
        try {
            (void)ProjectStore::makeProject(big, root, false, std::nullopt, {}, [&](std::uint64_t done, std::uint64_t) {
                // The first progress call means that bytes are already on their way. The fault is
                // set off there once, after the check for room has passed.
                if (seen.empty()) c.afterFirstPiece();
                seen.push_back(done);
            });
            ADD_FAILURE() << "brought in";
        } catch (const CaptionError& e) {
            // Only the start is compared, because the rest of the first message depends on the
            // disk's free space.
            EXPECT_EQ(e.message().substr(0, c.message.size()), c.message) << e.message();
        }
        // Progress is reported in exactly the cases that start with an empty disk; the refusal for
        // lack of room comes without a single call.
        EXPECT_EQ(seen.empty(), c.taken > 0) << "refused before any byte is copied";
        EXPECT_LE(entries(root).size(), 2u);
        // Anything other than the test's own two filler files would be a project folder left
        // behind.
        for (const std::string& e : entries(root)) EXPECT_TRUE(e == "filler" || e == "taken") << e << " stayed";
        // The appended word "more" accounts for the 4 extra bytes. In the other cases the user's
        // file keeps its size.
        EXPECT_EQ(fs::file_size(big), bigBytes.size() + (std::string(c.what) == "the file grows" ? 4 : 0));
        disk.free();
        fs::remove(root / "taken");
    }

    const fs::path video = orvana::testing::video({.seconds = 2});
    std::vector<std::uint64_t> seen;
    const Project p = ProjectStore::makeProject(video, root, false, std::nullopt, {},
                                                [&](std::uint64_t done, std::uint64_t total) {
                                                    // The total is the size of the whole file on each
                                                    // call, so a caller can work out the percentage from
                                                    // the first one on.
                                                    EXPECT_EQ(total, fs::file_size(video));
                                                    seen.push_back(done);
                                                });
    EXPECT_EQ(readAll(root / p.id.text() / p.videoFile), readAll(video));
    ASSERT_FALSE(seen.empty());
    // The last call must report the full size, or a progress bar would stop short of its end.
    EXPECT_EQ(seen.back(), fs::file_size(video));
}

// Where the file system clones files (btrfs), the video comes in as a
// clone: even a disk without room for a copy takes it, and the project's
// video stays as it was when the user then writes over their own file.
TEST(MakeProject, OnADiskThatClonesFilesTheVideoIsAClone) {
    TempDir tmp;
    orvana::testing::CloningDisk disk(tmp.path());
    if (!disk.mounted()) GTEST_SKIP() << "no loop-mounted btrfs here (btrfs-progs, loop devices)";
    // Source and projects folder are both on the mounted disk, because a clone can share blocks
    // only within one file system.
    const fs::path root = disk.path() / "Projects", source = disk.path() / "take.mp4";
    fs::create_directories(root);
    fs::copy_file(orvana::testing::video({.width = 1280, .height = 720, .seconds = 20}), source);
    const std::string bytes = readAll(source);
    ::sync();  // btrfs counts the blocks once they are written out
    // Room for less than a copy.
    const std::uint64_t free = fs::space(disk.path()).available;
    // The filler below takes the free space less half the video. This makes sure that it comes out
    // above 4 MiB and that the unsigned subtraction cannot wrap.
    ASSERT_GT(free, bytes.size() / 2 + (std::uint64_t{4} << 20));
    // With 100 MB free and a 10 MB video the filler takes 95 MB and leaves 5, too little for an
    // ordinary copy.
    write(disk.path() / "filler", std::string(free - bytes.size() / 2, 'f'));
    ::sync();
    // Confirms the shortage as the file system itself counts it. Without this the next step could
    // succeed by plain copying and prove nothing.
    ASSERT_LT(fs::space(disk.path()).available, bytes.size());

    const Project p = ProjectStore::makeProject(source, root, false);
    const fs::path video = root / p.id.text() / p.videoFile;
    EXPECT_EQ(readAll(video), bytes);
    struct stat a {}, b {};
    ASSERT_EQ(::stat(source.c_str(), &a), 0);
    ASSERT_EQ(::stat(video.c_str(), &b), 0);
    // A hard link would also need no room and show the same bytes, but it shares the inode, and
    // the user's later writing would change the project too.
    EXPECT_NE(a.st_ino, b.st_ino) << "a file of its own, not a second name";
    {
        // Opening for both reading and writing keeps the content and overwrites it in place. The
        // inner block closes the stream, so the new bytes are in the file before the comparison.
        std::fstream over(source, std::ios::in | std::ios::out | std::ios::binary);
        over.seekp(0);
        over << "written over by the user";
    }
    EXPECT_EQ(readAll(video), bytes);
}

// A day-long recording (a frame a minute, so it is made quickly) comes in
// like any other: its whole length, trimmed to nothing.
TEST(MakeProject, ADayLongVideoIsTakenWhole) {
    TempDir tmp;
    // 86400 seconds at one frame in 60 seconds are 1440 frames, so the fixture is long in time but
    // small in data.
    const fs::path video = orvana::testing::video({.seconds = 86400, .fps = "1/60", .audio = false});
    const Project p = ProjectStore::makeProject(video, fs::path(tmp.path()), false);
    // The tolerance is one frame, which lasts a whole minute here.
    EXPECT_NEAR(p.duration, 86400, 60);
    EXPECT_EQ(p.trimStart, 0);
    EXPECT_EQ(p.trimEnd, p.duration);
    // Also checks that so long a duration survives being written as text and read back without
    // losing precision.
    EXPECT_EQ(readProjectFile(fs::path(tmp.path()) / p.id.text() / "project.json"), p);
}
