// orvana-cli's picture and video commands, run as a user would run them:
// frame, export, and caption (the whole job on a real human recording).
#include "fixtures/speech.h"
#include "fixtures/videos.h"
#include "library/store.h"
#include "support/process.h"
#include "video/pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace orvana;
namespace fixtures = orvana::testing;
using orvana::testing::Background;
using orvana::testing::run;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Runs the picture and video commands as child processes and checks what they write: PNG size,
// streams and length of the video, subtitle text and the saved project. The frame and export tests
// first make a project with `new`, while the caption tests start from a recording and let one
// command do the whole job. Expected lengths and subtitle times are worked out from the project
// file the command saved, so the tests check that its outputs agree with one another.
const std::string cli = ORVANA_CLI;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A new project in `library` made from `video`; its folder.
fs::path newProject(const TempDir& library, const fs::path& video) {
    auto r = run({cli, "new", video.string(), "--library", library.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string folder = r.out.substr(0, r.out.find('\n'));
    return folder;
}

// Width and height of a PNG, from its header.
std::pair<int, int> pngSize(const fs::path& p) {
    std::string bytes = slurp(p);
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 spell "PNG"; the header chunk puts
    // the width at byte 16 and the height at 20, so 24 bytes are needed. Anything else gives 0 by
    // 0, which no test expects.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    // Reads four bytes, highest first. The casts matter where char is signed, since a byte above
    // 127 would otherwise spread its sign over the upper bits: 720 is stored as 0, 0, 2, 208,
    // giving 2 * 256 + 208.
    auto be = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {static_cast<int>(be(16)), static_cast<int>(be(20))};
}

// "width height codec" of the first video stream, and whether there is sound, from ffprobe.
std::string probe(const fs::path& file) {
    // The compact format without section names or keys prints one line per stream with the values
    // split by "|"; a sound stream has no width or height, so its line is just "aac|audio".
    auto r = run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height", "-of",
                  "compact=p=0:nk=1", file.string()});
    return r.out;
}

}  // namespace

TEST(CliFrame, WritesTheComposedPictureAtAMoment) {
    TempDir library;
    const fs::path project = newProject(library, fixtures::video({.seconds = 2}));
    const fs::path png = fs::path(library.path()) / "frame.png";
    auto r = run({cli, "frame", project.string(), "--time", "0.5", "-o", png.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pngSize(png), (std::pair{720, 1280})) << "a new project is vertical, at the preview's size";
    // Written over the first picture, so the new size also shows that the file was replaced. 360
    // is half of 720, and the height halves with it.
    r = run({cli, "frame", project.string(), "--time", "1", "-o", png.string(), "--short-side", "360"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pngSize(png), (std::pair{360, 640}));

    // A time that is no number and a missing time are usage errors, status 2; a project folder
    // that does not exist is a failure of the work, status 1.
    EXPECT_EQ(run({cli, "frame", project.string(), "--time", "soon", "-o", png.string()}).status, 2);
    EXPECT_EQ(run({cli, "frame", project.string(), "-o", png.string()}).status, 2);
    EXPECT_EQ(run({cli, "frame", (fs::path(library.path()) / "none").string(), "--time", "1", "-o", png.string()})
                  .status,
              1);
}

TEST(CliExport, WritesTheProjectWithOverridesAndStopsCleanlyOnCtrlC) {
    TempDir library;
    const fs::path source = fixtures::video({.width = 320, .height = 240, .seconds = 1});
    const fs::path project = newProject(library, source);
    const fs::path out = fs::path(library.path()) / "out.mp4";
    auto r = run({cli, "export", project.string(), "-o", out.string(), "--codec", "hevc"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The size comes from the vertical project, not from the 320 by 240 source.
    EXPECT_EQ(probe(out), "hevc|video|1080|1920\naac|audio\n");
    EXPECT_EQ(run({cli, "export", project.string(), "-o", out.string(), "--quality", "8k"}).status, 2);

    // A longer export, interrupted once it is under way: exit 130, no file.
    const fs::path longer = newProject(library, fixtures::video({.width = 320, .height = 240, .seconds = 20}));
    // The first export left its file here; unless it goes now, the last check would find it and
    // fail.
    fs::remove(out);
    Background job({cli, "export", longer.string(), "-o", out.string()}, (fs::path(library.path()) / "err").string());
    ASSERT_TRUE(job.started());
    // A second status line: the export has got past its start (lines come
    // each tenth of the way, with the exact percentage, so "10%" may never
    // be printed).
    ASSERT_TRUE(job.waitFor("%\nMaking", 120)) << job.err();
    job.signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(job.wait(), 130) << job.err();
    EXPECT_FALSE(fs::exists(out));
}

TEST(CliCaption, CaptionsARealRecordingInOneGo) {
    TempDir library;
    // A man reading "he was not an ill disposed young man", about 3 s.
    const fs::path video = fixtures::speechVideo({fixtures::librivoxRecordings()[1]});
    const fs::path out = fs::path(library.path()) / "captioned.mp4";
    const fs::path srt = fs::path(library.path()) / "captions.srt";
    auto r = run({cli, "caption", video.string(), "-o", out.string(), "--library", library.path(), "--style",
                  "boxed", "--aspect", "square", "--words", "3", "--srt", srt.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path folder = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(folder.parent_path(), fs::path(library.path()));
    Project p = readProjectFile(folder / "project.json");
    EXPECT_EQ(p.style.kind, StyleKind::boxed);
    EXPECT_EQ(p.aspect, Aspect::square);
    EXPECT_EQ(p.maxWords, 3);
    EXPECT_EQ(p.languageID, "en-US");
    ASSERT_FALSE(p.lines.empty());
    // Joined into one string so that the word is found whichever three-word line it landed in.
    std::string said;
    for (const auto& l : p.lines) said += l.text() + " ";
    EXPECT_NE(said.find("young"), std::string::npos) << said;
    EXPECT_NE(slurp(srt).find("00:00:0"), std::string::npos);
    EXPECT_EQ(probe(out), "h264|video|1080|1080\naac|audio\n");
    // No cuts were asked for, so the video lasts as long as the trimmed part.
    EXPECT_NEAR(VideoPipeline::info(out).duration, p.trimEnd - p.trimStart, 0.1);

    // Bad choices are usage errors and make no project.
    auto bad = run({cli, "caption", video.string(), "-o", out.string(), "--library", library.path(), "--style", "neon"});
    EXPECT_EQ(bad.status, 2);
    // The one project is from the successful run above; a second would mean the refused run had
    // left something behind.
    EXPECT_EQ(ProjectStore(fs::path(library.path())).projects().size(), 1u);
}

TEST(CliCaption, RemovesThePauseBetweenTwoSentencesAndTimesTheSubtitlesToTheCut) {
    TempDir library;
    // Two sentences 2 s apart.
    const auto recordings = fixtures::librivoxRecordings();
    const fs::path video = fixtures::speechVideo({recordings[1], recordings[4]}, 2.0);
    const fs::path out = fs::path(library.path()) / "cut.mp4";
    const fs::path srt = fs::path(library.path()) / "cut.srt";
    // Twelve words a line leave room for the eight-word first sentence to stay one caption, which
    // the gap measured below builds on.
    auto r = run({cli, "caption", video.string(), "-o", out.string(), "--library", library.path(), "--words", "12",
                  "--remove-pauses", "0.6", "--remove-fillers", "--srt", srt.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Project p = readProjectFile(fs::path(r.out.substr(0, r.out.find('\n'))) / "project.json");
    ASSERT_GE(p.lines.size(), 2u);
    // From the end of the first caption to the start of the last, in source time; this is the
    // pause as long as each sentence is a single line.
    const double gapStart = p.lines.front().end(), gapEnd = p.lines.back().start();
    ASSERT_GT(gapEnd - gapStart, 1.5);
    double removedInGap = 0;
    for (const Cut& c : p.cuts) {
        // Two spans overlap when each starts before the other ends, so a cut may touch a word's
        // edge but not reach into it.
        for (const auto& l : p.lines)
            for (const auto& w : l.words)
                EXPECT_FALSE(c.start < w.end && w.start < c.end) << "a cut at " << c.start << " touches " << w.text;
        // Adds the part of the cut that lies inside the gap. With a gap from 3 to 5, a cut from
        // 3.2 to 4.8 adds 1.6, while one from 0.5 to 1 comes out at -2 and is raised to 0.
        removedInGap += std::max(0.0, std::min(c.end, gapEnd) - std::max(c.start, gapStart));
    }
    EXPECT_GT(removedInGap, 1.0) << "most of the pause goes, its margins stay";
    const double length = p.timeline().length();
    EXPECT_NEAR(VideoPipeline::info(out).duration, length, 0.1);
    // The second sentence's cue starts where the output plays it.
    const std::string text = slurp(srt);
    // Captions are stored in source time; this maps the sentence's start to where it falls once
    // the cuts are out.
    const double expected = p.timeline().toOutput(gapEnd);
    char stamp[32];
    // Builds the start of an SRT time line, so 3.457 becomes "00:00:03,457 --> ". The minutes are
    // fixed at 00, so the cue must start within the first minute.
    std::snprintf(stamp, sizeof stamp, "00:00:%02d,%03d --> ", static_cast<int>(expected),
                  static_cast<int>(std::lround((expected - std::floor(expected)) * 1000)) % 1000);
    EXPECT_NE(text.find(stamp), std::string::npos) << stamp << " in\n" << text;
}
