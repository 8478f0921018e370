// orvana-cli's probe, new and list, run as a user would run them.
#include "fixtures/videos.h"
#include "library/store.h"
#include "video/preview_media.h"
#include "model/error.h"
#include "support/env.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

using namespace orvana;
using orvana::testing::BadFile;
using orvana::testing::run;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

// The fixture is 192 by 108 with a 90 degree turn recorded beside it, so the test shows that probe
// reports the stored size and the turn separately and does not swap width and height.
TEST(CliProbe, PrintsTheSourceFacts) {
    auto r = run({ORVANA_CLI, "probe", orvana::testing::video({.width = 192, .height = 108, .rotation = 90}).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    // No length was asked of the fixture, so this also pins its default of about two seconds. The
    // tolerance of 0.05 is one and a half frames at 30 fps.
    EXPECT_NEAR(j["duration"].get<double>(), 2, 0.05);
    EXPECT_EQ(j["naturalSize"], (nlohmann::json{{"width", 192}, {"height", 108}}));
    // A quarter turn written as a matrix: cos 90 is 0 for a and d, sin 90 is 1 for b and its
    // negative for c. The translation stays zero, so nothing here shifts the turned picture back
    // into view.
    EXPECT_EQ(j["transform"], (nlohmann::json{{"a", 0}, {"b", 1}, {"c", -1}, {"d", 0}, {"tx", 0}, {"ty", 0}}));
    EXPECT_EQ(j["fps"], 30);
    EXPECT_EQ(j["hasAudio"], true);
}

// Two exit codes are kept apart here: 1 when the command ran and the file was at fault, 2 when the
// command line itself lacks an argument.
TEST(CliProbe, SaysWhenAFileIsNotAVideo) {
    auto r = run({ORVANA_CLI, "probe", orvana::testing::badFile(BadFile::soundOnly).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvana-cli: " + CaptionError::notAVideo().message() + "\n");
    // Standard output must stay empty on failure, because callers take what is printed there as
    // the result.
    EXPECT_EQ(r.out, "");
    auto missing = run({ORVANA_CLI, "probe", "/nonexistent/clip.mp4"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "orvana-cli: /nonexistent/clip.mp4: No such file or directory\n");
    EXPECT_EQ(run({ORVANA_CLI, "probe"}).status, 2);
}

TEST(CliLibrary, NewAndListWorkInTheGivenLibrary) {
    TempDir tmp;
    fs::path library = fs::path(tmp.path()) / "Library";
    fs::path source = fs::path(tmp.path()) / "Beach Day.MOV";
    // The fixture is copied first because the second run moves its source away. The capital
    // extension and the space in the name are part of the test.
    fs::copy_file(orvana::testing::video(), source);

    auto first = run({ORVANA_CLI, "new", source.string(), "--library", library.string()});
    ASSERT_EQ(first.status, 0) << first.err;
    // The new command prints the project folder and a newline, and dropping the last character
    // leaves the bare path. The status is asserted first, so a failed run does not get as far as
    // being read as a path.
    fs::path folder = first.out.substr(0, first.out.size() - 1);
    EXPECT_EQ(folder.parent_path(), library);
    // The source ends in .MOV, yet the copy is video.mov: the extension is lowercased while the
    // base name is replaced.
    EXPECT_TRUE(fs::exists(folder / "video.mov"));
    EXPECT_TRUE(fs::exists(source));

    auto second = run({ORVANA_CLI, "new", source.string(), "--name", "Sunset", "--move", "--library", library.string()});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_FALSE(fs::exists(source));

    auto list = run({ORVANA_CLI, "list", "--library", library.string()});
    ASSERT_EQ(list.status, 0) << list.err;
    std::string firstId = folder.filename().string();
    std::string secondId = fs::path(second.out.substr(0, second.out.size() - 1)).filename().string();
    // Tabs separate id, name, length and a last number. The second project comes first because the
    // newest leads, and it carries the name given with --name, while the first took its name from
    // the file without the extension.
    EXPECT_EQ(list.out, secondId + "\tSunset\t0:02\t0\n" + firstId + "\tBeach Day\t0:02\t0\n");

    auto bad = run({ORVANA_CLI, "new", orvana::testing::badFile(BadFile::png).string(), "--library", library.string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "orvana-cli: " + CaptionError::notAVideo().message() + "\n");
    EXPECT_EQ(ProjectStore(library).projects().size(), 2u);
    // The store skips folders it cannot read, so its count of 2 could hide a leftover from the
    // refused picture. Counting the raw directory entries rules that out.
    EXPECT_EQ(std::distance(fs::directory_iterator(library), fs::directory_iterator()), 2);

    // The project commands read what new made.
    auto inspect = run({ORVANA_CLI, "inspect", folder.string(), "--library", library.string()});
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_EQ(projectFromText(inspect.out).name, "Beach Day");
}

TEST(CliLibrary, CtrlCWhileTheVideoIsCopiedLeavesNoProject) {
    TempDir tmp;
    // Gigabytes that take the disk seconds to copy and cost it nothing to
    // hold (a sparse file). It is no video, so only a stopped copy gives 130.
    const fs::path big = fs::path(tmp.path()) / "long take.mp4";
    std::ofstream(big).close();
    // The cast comes before the shift because 4 << 30 is 4294967296, which does not fit a 32-bit
    // int. Resizing an empty file upwards adds length without writing data.
    fs::resize_file(big, std::uintmax_t{4} << 30);
    const fs::path out = fs::path(tmp.path()) / "out.mp4";
    for (const std::string command : {"new", "caption"}) {
        SCOPED_TRACE(command);
        // Each command gets a library of its own, so the folder seen by the check below can only
        // come from the job of this round.
        const fs::path library = fs::path(tmp.path()) / command;
        std::vector<std::string> argv = {ORVANA_CLI, command, big.string(), "--library", library.string()};
        if (command == "caption") argv.insert(argv.end(), {"-o", out.string()});
        // A project folder holding a video file: the copy is under way.
        auto copying = [&] {
            // The library may not exist yet when the polling starts. The error_code forms turn
            // that into an empty loop and a plain false, where the throwing forms would end the
            // test.
            std::error_code ec;
            for (fs::directory_iterator it(library, ec), end; !ec && it != end; it.increment(ec))
                if (fs::exists(it->path() / "video.mp4")) return true;
            return false;
        };
        orvana::testing::Background job(argv, (fs::path(tmp.path()) / (command + ".err")).string());
        ASSERT_TRUE(job.started());
        // The deadline keeps a job that dies early from hanging the test. The loop polls every 2
        // ms so that the signal arrives while the copy is still running.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!copying() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Asked again because the loop may have ended at the deadline. It also fails when the job
        // has already finished and cleared its folder, which would make the signal below
        // pointless.
        ASSERT_TRUE(copying()) << job.err();
        job.signal(SIGINT);
        // 130 is 128 plus SIGINT's number, 2, the usual shell status for an interrupted program.
        // Had the copy run to its end, the file would have been refused with another status.
        EXPECT_EQ(job.wait(), 130) << job.err();
        // is_empty throws on a missing path, so this also requires that the library folder itself
        // stays and just the project inside it goes.
        EXPECT_TRUE(fs::is_empty(library)) << "no partial project";
        EXPECT_FALSE(fs::exists(out));
    }
}

// preview-media makes the copy the window would make, where the window
// looks for it; Ctrl-C leaves neither a partial nor a finished copy.
TEST(CliLibrary, PreviewMediaIsMadeWhereTheWindowLooksAndCtrlCLeavesNone) {
    TempDir tmp;
    const fs::path library = fs::path(tmp.path()) / "Library";
    ::setenv("XDG_CACHE_HOME", (fs::path(tmp.path()) / "cache").c_str(), 1);
    // Makes a project through the command line and returns its folder. EXPECT is used because
    // ASSERT returns without a value and so cannot stand in a lambda that returns one.
    auto project = [&](const orvana::testing::VideoSpec& spec) {
        auto made = run({ORVANA_CLI, "new", orvana::testing::video(spec).string(), "--library", library.string()});
        EXPECT_EQ(made.status, 0) << made.err;
        return fs::path(made.out.substr(0, made.out.size() - 1));
    };
    // Works out the copy's folder in the test process. This agrees with the child process only
    // because XDG_CACHE_HOME was set above and is inherited by it.
    auto copyFolder = [](const fs::path& project) {
        return PreviewMedia::folder(PreviewMedia::defaultRoot(), project.filename().string());
    };

    const fs::path quick = project({.seconds = 1});
    // The project is named here by its id alone, which needs --library to be found. The slow run
    // further down passes the whole folder path and leaves the option out.
    auto made = run({ORVANA_CLI, "preview-media", quick.filename().string(), "--library", library.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, PreviewMedia::file(copyFolder(quick)).string() + "\n");
    // The state is asked with the project's video as well as the folder, so a copy has to match
    // its source to count as ready.
    EXPECT_EQ(PreviewMedia::state(copyFolder(quick), quick / "video.mp4"), PreviewMedia::State::ready);

    // Larger and twenty times longer than the quick one, so that making the copy takes long enough
    // for the signal to land in the middle.
    const fs::path slow = project({.width = 1280, .height = 720, .seconds = 20, .audio = false});
    orvana::testing::Background job({ORVANA_CLI, "preview-media", slow.string()}, (fs::path(tmp.path()) / "err").string());
    ASSERT_TRUE(job.started());
    // The signal must not be sent before this text appears: an earlier one could stop the program
    // before it had begun a copy, and the cleanup would go untested.
    ASSERT_TRUE(job.waitFor("Preparing smooth playback", 60)) << job.err();
    job.signal(SIGINT);
    EXPECT_EQ(job.wait(), 130) << job.err();
    // The folder itself has to exist, since the iterator throws otherwise. A source.json may
    // remain in it; a finished or partial video may not.
    for (const auto& e : fs::directory_iterator(copyFolder(slow)))
        EXPECT_EQ(e.path().filename(), "source.json") << "left behind";

    auto notAProject = run({ORVANA_CLI, "preview-media", tmp.path()});
    EXPECT_NE(notAProject.status, 0);
    EXPECT_FALSE(notAProject.err.empty());
    ::unsetenv("XDG_CACHE_HOME");
}

// The copy's cache folders are made private to the user, and only the ones
// made for it: the folders above keep their modes (a home without a
// .cache, a shared temporary folder with its sticky bit when there is no
// home at all). A link in place of the copy's folder, or a folder of
// another user's on the way, is refused, and nothing is written there.
TEST(CliLibrary, PreviewMediaMakesOnlyItsOwnFoldersPrivate) {
    TempDir tmp;
    const fs::path library = fs::path(tmp.path()) / "Library";
    // The project is made once, before the environment is changed, and the cases below differ just
    // in where its copy goes.
    auto made = run({ORVANA_CLI, "new", orvana::testing::video({.seconds = 1, .audio = false}).string(), "--library",
                     library.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string id = fs::path(made.out.substr(0, made.out.size() - 1)).filename().string();
    // lstat reports on a link itself and not on its target. The mask 07777 keeps the sticky bit
    // next to the nine permission bits, which the 01777 folder needs.
    auto mode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    };

    // One situation for the cache: what the environment says, what is on disk beforehand, and
    // either the modes expected afterwards or the text of the refusal.
    struct Case {
        const char* name;
        std::optional<std::string> home;  // HOME; XDG_CACHE_HOME is never set
        fs::path above;                   // a folder that exists, with its mode
        unsigned aboveMode;
        fs::path cache;                   // where the copy's folder is made
        std::function<void(const fs::path& copyFolder)> before;
        const char* refused;  // what the failure says, or null when it is made
    };
    const fs::path home = fs::path(tmp.path()) / "home", temp = fs::path(tmp.path()) / "shared";
    const fs::path homeCache = home / ".cache" / "Orvana" / "Preview" / id;
    // Without a home the cache goes under TMPDIR, in a folder that carries the effective user id,
    // so users sharing that folder get separate names.
    const fs::path tempCache = temp / ("Orvana-" + std::to_string(::geteuid())) / "Preview" / id;
    const fs::path elsewhere = fs::path(tmp.path()) / "elsewhere";
    const Case cases[] = {
        {"a home without .cache", home.string(), home, 0755, homeCache, {}, nullptr},
        {"no home at all", std::nullopt, temp, 01777, tempCache, {}, nullptr},
        {"a link in place of the copy's folder", home.string(), home, 0755, homeCache,
         [&](const fs::path& folder) {
             fs::create_directories(folder.parent_path());
             fs::create_directories(elsewhere);
             // The link points to a real, writable folder, so following it would work. The run can
             // fail only because the link itself is noticed.
             fs::create_directory_symlink(elsewhere, folder);
         },
         "not a folder"},
        {"the program's cache folder is another user's", std::nullopt, temp, 01777, tempCache,
         [&](const fs::path& folder) {
             // Two steps up from the copy's folder: first Preview, then the Orvana folder with the
             // user id. Only that upper one changes owner, so checking just the last folder would
             // miss it.
             const fs::path theirs = folder.parent_path().parent_path();
             fs::create_directories(theirs);
             // Giving a folder to another user needs root's rights, so this case and the next
             // depend on running with them.
             ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
         },
         "the folder belongs to another user"},
        {"the copy's folder is another user's", home.string(), home, 0755, homeCache,
         [&](const fs::path& folder) {
             fs::create_directories(folder);
             // Here the folders above still belong to the test's user and just the last one does
             // not, the reverse of the case before.
             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
         },
         "the folder belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from bare folders. elsewhere is removed and not made again, so it
        // exists only in the case with the link.
        for (const fs::path& p : {home, temp, elsewhere}) fs::remove_all(p);
        fs::create_directories(home);
        fs::create_directories(temp);
        fs::permissions(temp, static_cast<fs::perms>(01777));
        // Modes are set explicitly because those of newly made folders depend on the umask. This
        // comes before the case's own preparation, which adds folders below but leaves this mode
        // alone.
        fs::permissions(c.above, static_cast<fs::perms>(c.aboveMode));
        if (c.before) c.before(c.cache);
        // These hold until the end of the round, so the command started below inherits them. An
        // empty optional stands for a variable that is not set.
        orvana::testing::ScopedEnv noCache("XDG_CACHE_HOME", std::nullopt), setHome("HOME", c.home),
            setTemp("TMPDIR", temp.string());
        auto result = run({ORVANA_CLI, "preview-media", id, "--library", library.string()});
        // Checked on success and on refusal alike: a run that fails must not have tightened the
        // folder above either.
        EXPECT_EQ(mode(c.above), c.aboveMode);
        if (!c.refused) {
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, PreviewMedia::file(c.cache).string() + "\n");
            // Walks upwards from the copy's folder and stops short of the one that existed before.
            // With a home that covers four folders: the id, Preview, Orvana and .cache.
            for (fs::path p = c.cache; p != c.above; p = p.parent_path()) EXPECT_EQ(mode(p), 0700u) << p;
        } else {
            EXPECT_NE(result.status, 0);
            EXPECT_NE(result.err.find(c.refused), std::string::npos) << result.err;
            EXPECT_FALSE(fs::exists(elsewhere / "preview.mp4"));
            // is_empty throws on a missing path, so existence is asked first; in most refused
            // cases the folder is not there.
            EXPECT_TRUE(!fs::exists(elsewhere) || fs::is_empty(elsewhere));
        }
    }
}

// The window and preview-media (or two windows) making the same project's
// copy: one makes it while the other waits and then takes it; one that
// gives up waiting leaves the other's copy alone.
TEST(CliLibrary, TwoMakersOfOneCopyMakeItOnce) {
    TempDir tmp;
    const fs::path library = fs::path(tmp.path()) / "Library";
    // Set in this process because the test calls PreviewMedia directly as one maker, while the
    // command it starts is the other. Both must arrive at the same folder.
    orvana::testing::ScopedEnv cache("XDG_CACHE_HOME", (fs::path(tmp.path()) / "cache").string());
    auto made = run({ORVANA_CLI, "new",
                     orvana::testing::video({.width = 1280, .height = 720, .seconds = 12, .audio = false}).string(),
                     "--library", library.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const fs::path project = made.out.substr(0, made.out.size() - 1);
    const fs::path video = project / "video.mp4";
    const fs::path folder = PreviewMedia::folder(PreviewMedia::defaultRoot(), project.filename().string());
    // Has ffprobe decode the video and count the frames it really holds, without relying on the
    // header. A failed probe gives -1, which matches no expected count.
    auto frames = [](const fs::path& file) {
        auto probe = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                          "stream=nb_read_frames", "-of", "csv=p=0", file.string()});
        return probe.status == 0 ? std::stoi(probe.out) : -1;
    };
    auto partsIn = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().ends_with(".part.mp4");
        return n;
    };

    for (const bool givesUp : {false, true}) {
        SCOPED_TRACE(givesUp ? "the second gives up" : "the second waits");
        // Clears the copy left by the round before. Otherwise the command would find it ready and
        // there would be nothing to compete for.
        PreviewMedia::remove(folder);
        orvana::testing::Background other({ORVANA_CLI, "preview-media", project.string()},
                                          (fs::path(tmp.path()) / "err").string());
        ASSERT_TRUE(other.started());
        // Makes sure the other process is already at work, so the call below comes second.
        ASSERT_TRUE(other.waitFor("Preparing smooth playback", 60)) << other.err();
        std::stop_source stop;
        // The stop is requested before make is called, so the second maker gives up at its first
        // check and no timing is involved.
        if (givesUp) stop.request_stop();
        if (givesUp) {
            try {
                PreviewMedia::make(video, folder, stop.get_token());  // returns when the other finished first
            } catch (const Cancelled&) {
            }
        } else {
            // An ordinary return must mean that the copy is there, whichever maker produced it, so
            // the state is checked before the other process has been waited for.
            PreviewMedia::make(video, folder, stop.get_token());
            EXPECT_EQ(PreviewMedia::state(folder, video), PreviewMedia::State::ready) << "once the other made it";
        }
        EXPECT_EQ(other.wait(), 0) << other.err();
        EXPECT_EQ(PreviewMedia::state(folder, video), PreviewMedia::State::ready);
        // 12 seconds at 30 frames a second make 360. A copy cut short or disturbed by the second
        // maker would hold fewer.
        EXPECT_EQ(frames(PreviewMedia::file(folder)), 360) << "whole";
        EXPECT_EQ(partsIn(), 0);
    }
}
