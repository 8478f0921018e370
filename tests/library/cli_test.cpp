// orvana-cli's probe, new and list, run as a user would run them.
#include "fixtures/videos.h"
#include "library/store.h"
#include "video/preview_media.h"
#include "model/error.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

using namespace orvana;
using orvana::testing::BadFile;
using orvana::testing::run;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

// The fixture is stored 192×108 with a quarter turn. The size is reported as stored, not turned to
// 108×192, and the turn appears only in the transform. Read as x' = a·x + c·y and y' = b·x + d·y,
// it takes the corner (192, 0) to (0, 192).
TEST(CliProbe, PrintsTheSourceFacts) {
    auto r = run({ORVANA_CLI, "probe", orvana::testing::video({.width = 192, .height = 108, .rotation = 90}).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_NEAR(j["duration"].get<double>(), 2, 0.05);
    EXPECT_EQ(j["naturalSize"], (nlohmann::json{{"width", 192}, {"height", 108}}));
    EXPECT_EQ(j["transform"], (nlohmann::json{{"a", 0}, {"b", 1}, {"c", -1}, {"d", 0}, {"tx", 0}, {"ty", 0}}));
    EXPECT_EQ(j["fps"], 30);
    EXPECT_EQ(j["hasAudio"], true);
}

// Status 1 means the command ran and failed, status 2 that it was called without its argument.
// Standard output stays empty on failure, so a script that parses it never meets half an answer.
TEST(CliProbe, SaysWhenAFileIsNotAVideo) {
    auto r = run({ORVANA_CLI, "probe", orvana::testing::badFile(BadFile::soundOnly).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvana-cli: " + CaptionError::notAVideo().message() + "\n");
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
    fs::copy_file(orvana::testing::video(), source);

    auto first = run({ORVANA_CLI, "new", source.string(), "--library", library.string()});
    ASSERT_EQ(first.status, 0) << first.err;
    // new prints the project folder and a newline; the last character is cut off to get a usable
    // path.
    fs::path folder = first.out.substr(0, first.out.size() - 1);
    EXPECT_EQ(folder.parent_path(), library);
    // The extension is kept but lowered: "Beach Day.MOV" becomes video.mov.
    EXPECT_TRUE(fs::exists(folder / "video.mov"));
    EXPECT_TRUE(fs::exists(source));

    // The moving run has to come second, since it takes away the source that the first run also
    // needs.
    auto second = run({ORVANA_CLI, "new", source.string(), "--name", "Sunset", "--move", "--library", library.string()});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_FALSE(fs::exists(source));

    auto list = run({ORVANA_CLI, "list", "--library", library.string()});
    ASSERT_EQ(list.status, 0) << list.err;
    std::string firstId = folder.filename().string();
    std::string secondId = fs::path(second.out.substr(0, second.out.size() - 1)).filename().string();
    // The project made last is listed first. Without --name the title is the file name less its
    // extension.
    EXPECT_EQ(list.out, secondId + "\tSunset\t0:02\t0\n" + firstId + "\tBeach Day\t0:02\t0\n");

    auto bad = run({ORVANA_CLI, "new", orvana::testing::badFile(BadFile::png).string(), "--library", library.string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "orvana-cli: " + CaptionError::notAVideo().message() + "\n");
    EXPECT_EQ(ProjectStore(library).projects().size(), 2u);
    // The folder is counted as well as the list, because the store skips folders it cannot read
    // and would hide a half-made project.
    EXPECT_EQ(std::distance(fs::directory_iterator(library), fs::directory_iterator()), 2);

    // The project commands read what new made.
    auto inspect = run({ORVANA_CLI, "inspect", folder.string(), "--library", library.string()});
    // What inspect prints must parse as project file text.
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_EQ(projectFromText(inspect.out).name, "Beach Day");
}

TEST(CliLibrary, CtrlCWhileTheVideoIsCopiedLeavesNoProject) {
    TempDir tmp;
    // Gigabytes that take the disk seconds to copy and cost it nothing to
    // hold (a sparse file). It is no video, so only a stopped copy gives 130.
    const fs::path big = fs::path(tmp.path()) / "long take.mp4";
    std::ofstream(big).close();
    // The shift is done in a wide type: 4 << 30 is 4 GiB and does not fit a 32-bit int.
    fs::resize_file(big, std::uintmax_t{4} << 30);
    const fs::path out = fs::path(tmp.path()) / "out.mp4";
    for (const std::string command : {"new", "caption"}) {
        SCOPED_TRACE(command);
        // Each command gets a library of its own, so what one leaves behind cannot pass for the
        // other's copy.
        const fs::path library = fs::path(tmp.path()) / command;
        std::vector<std::string> argv = {ORVANA_CLI, command, big.string(), "--library", library.string()};
        if (command == "caption") argv.insert(argv.end(), {"-o", out.string()});
        // A project folder holding a video file: the copy is under way.
        auto copying = [&] {
            // The library may not exist yet when this first looks. The error code turns that into
            // "not copying yet" instead of an exception.
            std::error_code ec;
            for (fs::directory_iterator it(library, ec), end; !ec && it != end; it.increment(ec))
                if (fs::exists(it->path() / "video.mp4")) return true;
            return false;
        };
        orvana::testing::Background job(argv, (fs::path(tmp.path()) / (command + ".err")).string());
        ASSERT_TRUE(job.started());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!copying() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The loop also ends when time runs out, so the state is asked for once more before the
        // signal is sent.
        ASSERT_TRUE(copying()) << job.err();
        job.signal(SIGINT);
        // 130 is 128 plus 2, the number of SIGINT, as shells report an interrupted program.
        EXPECT_EQ(job.wait(), 130) << job.err();
        // is_empty throws for a missing path, so the library folder itself has to be there still.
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
    auto project = [&](const orvana::testing::VideoSpec& spec) {
        auto made = run({ORVANA_CLI, "new", orvana::testing::video(spec).string(), "--library", library.string()});
        // ASSERT_EQ returns without a value and so cannot stand in a lambda that returns a path;
        // EXPECT_EQ can.
        EXPECT_EQ(made.status, 0) << made.err;
        return fs::path(made.out.substr(0, made.out.size() - 1));
    };
    // The copy is filed under the project's id, not beside its video. The root is worked out in
    // this process, so it matches the command's only while both see the same XDG_CACHE_HOME.
    auto copyFolder = [](const fs::path& project) {
        return PreviewMedia::folder(PreviewMedia::defaultRoot(), project.filename().string());
    };

    const fs::path quick = project({.seconds = 1});
    // Here the project is named by its id within a library; the slow one below is given as a full
    // path without --library.
    auto made = run({ORVANA_CLI, "preview-media", quick.filename().string(), "--library", library.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, PreviewMedia::file(copyFolder(quick)).string() + "\n");
    EXPECT_EQ(PreviewMedia::state(copyFolder(quick), quick / "video.mp4"), PreviewMedia::State::ready);

    // Twenty seconds of 720p give the signal time to arrive before the copy is finished.
    const fs::path slow = project({.width = 1280, .height = 720, .seconds = 20, .audio = false});
    orvana::testing::Background job({ORVANA_CLI, "preview-media", slow.string()}, (fs::path(tmp.path()) / "err").string());
    ASSERT_TRUE(job.started());
    ASSERT_TRUE(job.waitFor("Preparing smooth playback", 60)) << job.err();
    job.signal(SIGINT);
    EXPECT_EQ(job.wait(), 130) << job.err();
    EXPECT_FALSE(fs::exists(copyFolder(slow) / "preview.part.mp4"));
    EXPECT_FALSE(fs::exists(PreviewMedia::file(copyFolder(slow))));

    auto notAProject = run({ORVANA_CLI, "preview-media", tmp.path()});
    EXPECT_NE(notAProject.status, 0);
    EXPECT_FALSE(notAProject.err.empty());
    ::unsetenv("XDG_CACHE_HOME");
}
