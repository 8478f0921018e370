// orvana-cli cut, run as a user would: pauses found in a real file's sound,
// cuts taken back, bad input refused with the project file unchanged, and
// inspect and subtitles following the cuts.
#include "fixtures/videos.h"
#include "model/project.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace orvana;
using orvana::testing::run;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Runs the command-line program as a child process and checks its exit status, its printed text
// and the project file it leaves behind. Each test makes its own temporary library, fills it with
// generated videos through the `new` command, then runs `cut`, `inspect` or `subtitles` on the
// folder that came out. The project file carries the state from one run to the next, so the order
// of runs within a test matters.
const std::string cli = ORVANA_CLI;

// Binary mode keeps the bytes as they are, which the unchanged-file comparisons rely on. A file
// that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path newProject(const TempDir& library, const fs::path& video) {
    auto r = run({cli, "new", video.string(), "--library", library.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first printed line is taken as the project's folder; without a line break, find gives
    // npos and substr returns the whole output.
    return r.out.substr(0, r.out.find('\n'));
}

// A beep of 0.5 s at the start of every 2 s, 6 s long.
fs::path beeps() {
    // The volume is 0 whenever t mod 2 is 0.5 or more, so it is quiet from 0.5 to 2, 2.5 to 4 and
    // 4.5 to 6 s.
    return orvana::testing::video(
        {.width = 160, .height = 120, .seconds = 6, .audioFilter = "volume=enable='gte(mod(t,2),0.5)':volume=0"});
}

}  // namespace

TEST(CliCut, RemovesPausesFoundInTheSoundAndTakesThemBack) {
    TempDir library;
    const fs::path folder = newProject(library, beeps());
    auto r = run({cli, "cut", folder.string(), "--pauses", "0.6"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Length after trimming: 0:06.0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Cuts: 3 pauses, 0 filler words"), std::string::npos) << r.out;
    const Project p = projectFromText(slurp(folder / "project.json"));
    ASSERT_EQ(p.cuts.size(), 3u);
    // The quiet from 0.5 to 2 s is cut with about 0.15 s left at either side, hence 0.65 to 1.85.
    EXPECT_NEAR(p.cuts[0].start, 0.65, 0.04);
    EXPECT_NEAR(p.cuts[0].end, 1.85, 0.04);
    EXPECT_NEAR(p.cuts[2].end, 6, 1e-9) << "quiet to the end goes to the end";
    // Two cuts of 1.2 s and a last one of 1.35 s (4.65 to 6) leave 2.25 s.
    EXPECT_NEAR(p.timeline().length(), 6 - 1.2 - 1.2 - 1.35, 0.1);

    r = run({cli, "inspect", folder.string()});
    EXPECT_NE(r.out.find("\"cuts\": ["), std::string::npos) << r.out;

    r = run({cli, "cut", folder.string(), "--none"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Length after cutting:  0:06.0"), std::string::npos) << r.out;
    EXPECT_TRUE(projectFromText(slurp(folder / "project.json")).cuts.empty());
}

TEST(CliCut, BadInputIsRefusedAndTheProjectFileStaysAsItWas) {
    TempDir library;
    const fs::path folder = newProject(library, beeps());
    const fs::path silent = newProject(library, orvana::testing::video({.width = 160, .height = 120, .seconds = 1,
                                                                       .audio = false}));
    // A single short beep: cutting the quiet after it would leave 0.4 s.
    const fs::path blip = newProject(
        library, orvana::testing::video({.width = 160, .height = 120, .seconds = 4,
                                         .audioFilter = "volume=enable='gte(t,0.1)':volume=0"}));
    // Status 2 goes with options refused for what they say, 1 with good options that this
    // project's video cannot satisfy.
    struct Case {
        fs::path project;
        std::vector<std::string> options;
        int status;
        const char* says;
    } cases[] = {
        {folder, {"--pauses", "0"}, 2, "above 0"},
        {folder, {"--pauses", "-1"}, 2, "above 0"},
        {folder, {"--pauses", "0,6"}, 2, "above 0"},
        {folder, {"--pauses", "nan"}, 2, "above 0"},
        {folder, {"--none", "--fillers"}, 2, "--none goes alone"},
        {silent, {"--pauses", "0.6"}, 1, "no sound"},
        {blip, {"--pauses", "0.6"}, 1, "at least 0.5 s of the video must stay"},
    };
    for (const auto& c : cases) {
        // Read anew for each case, so a change is pinned on the run that made it although several
        // cases share one folder.
        const std::string before = slurp(c.project / "project.json");
        std::vector<std::string> argv{cli, "cut", c.project.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const auto r = run(argv);
        EXPECT_EQ(r.status, c.status) << c.options[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(slurp(c.project / "project.json"), before) << c.options[0];
    }
}

TEST(CliCut, SubtitlesFollowTheOutputTimeline) {
    TempDir library;
    const fs::path folder = newProject(library, beeps());
    Project p = projectFromText(slurp(folder / "project.json"));
    Word a, b;
    a.text = "first";
    a.start = 0.5;
    a.end = 1.0;
    b.text = "second";
    b.start = 3.0;
    b.end = 3.5;
    p.lines = {{Uuid::random(), {a}}, {Uuid::random(), {b}}};
    // Takes 1 s out between the words: "first" ends before it and keeps its times, "second" moves
    // from 3.0-3.5 to 2.0-2.5.
    p.cuts = {{1.5, 2.5, CutKind::pause}};
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the command reads it.
    std::ofstream(folder / "project.json") << projectFileText(p);
    const auto r = run({cli, "subtitles", folder.string(), "--format", "srt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("00:00:00,500 --> 00:00:01,000\nfirst"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("00:00:02,000 --> 00:00:02,500\nsecond"), std::string::npos) << r.out;
}
