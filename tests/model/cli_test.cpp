// orvana-cli's project commands, run as a user would run them.
#include "fixtures/videos.h"
#include "model/project.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

using namespace orvana;
using orvana::testing::run;
using orvana::testing::TempDir;
namespace fs = std::filesystem;

namespace {
// The temporary stream is closed at the end of the statement, so the text is on disk before a
// command is run. An existing file is replaced, which lets a test write its project again, and
// binary mode keeps the line ends as given.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
}  // namespace

TEST(CliInspect, PrintsTheProjectAsTheApplicationReadsIt) {
    TempDir tmp;
    fs::path folder = fs::path(tmp.path()) / "5A6B7C8D-0000-4000-8000-000000000001";
    fs::create_directories(folder);
    // Four values the reader has to change: the id gives way to the folder's name, maxWords 40
    // comes down to 12, the trim start 9.95 moves back to 9.9 to leave 0.1 s before the end at 10,
    // and a video path leading out of the folder becomes "video.mov".
    write(folder / "project.json",
          R"({"id": "11111111-2222-4333-8444-555555555555", "name": "Trip", "maxWords": 40,
              "duration": 10, "trimStart": 9.95, "videoFile": "../../secret"})");
    auto r = run({ORVANA_CLI, "inspect", folder.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    Project p = projectFromText(r.out);
    EXPECT_EQ(p.id.text(), "5A6B7C8D-0000-4000-8000-000000000001") << "the folder's name wins";
    EXPECT_EQ(p.name, "Trip");
    EXPECT_EQ(p.maxWords, 12);
    EXPECT_DOUBLE_EQ(p.trimStart, 9.9);
    EXPECT_EQ(p.trimEnd, 10);
    EXPECT_EQ(p.videoFile, "video.mov");
    // Reading the output and writing it again gives the same bytes, so inspect prints the project
    // in the form its file has.
    EXPECT_EQ(r.out, projectFileText(p));

    // No plain.json was written, so this is the failure for a missing file: status 1, with the
    // name in the message.
    auto direct = run({ORVANA_CLI, "inspect", (fs::path(tmp.path()) / "plain.json").string()});
    EXPECT_EQ(direct.status, 1);
    EXPECT_NE(direct.err.find("plain.json"), std::string::npos);
}

TEST(CliInspect, TellsTheUncertainWordsBesideTheProject) {
    TempDir tmp;
    const fs::path file = fs::path(tmp.path()) / "project.json";
    // Uncertain here are Dashwood (0.12), a (0.3) and guess (0.456). "typed" has no confidence,
    // and the second line, with nothing to check, is left out of the report.
    write(file, R"({"duration": 20, "lines": [
        {"words": [{"text": "Mr", "start": 1, "end": 1.2, "confidence": 0.9},
                   {"text": "Dashwood", "start": 1.2, "end": 1.8, "confidence": 0.12}]},
        {"words": [{"text": "typed", "start": 2, "end": 2.5}, {"text": "sure", "start": 2.5, "end": 3, "confidence": 1}]},
        {"words": [{"text": "a", "start": 12.5, "end": 12.6, "confidence": 0.3},
                   {"text": "guess.", "start": 12.6, "end": 13, "confidence": 0.456}]}]})");
    const auto r = run({ORVANA_CLI, "inspect", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(projectFromText(r.out).lines.size(), 3u) << "the project's text stays the whole output";
    // The report goes to the error stream, one row for each line with an uncertain word, headed by
    // that line's start. Punctuation stays outside the brackets, "[guess?].", and percentages are
    // cut, not rounded: 0.456 prints as 45%.
    EXPECT_EQ(r.err, "Uncertain words: 3\n"
                     "  0:01.0  Mr [Dashwood?]  (Dashwood 12%)\n"
                     "  0:12.5  [a?] [guess?].  (a 30%, guess 45%)\n");

    write(file, R"({"duration": 20, "lines": [{"words": [{"text": "typed", "start": 2, "end": 2.5}]}]})");
    const auto none = run({ORVANA_CLI, "inspect", file.string()});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "") << "words nobody guessed are never uncertain";
}

TEST(CliInspect, ReportsBadFilesWithoutTouchingThem) {
    TempDir tmp;
    fs::path file = fs::path(tmp.path()) / "project.json";
    // A list where an object is expected, an object cut short, and an empty file.
    for (std::string bad : {"[1,2,3]", "{\"name\":", ""}) {
        write(file, bad);
        auto r = run({ORVANA_CLI, "inspect", file.string()});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_FALSE(r.err.empty());
        std::ifstream in(file);
        // The braces stand for the end-of-stream iterator, so the whole file is read back and
        // compared with what was written.
        std::string after((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(after, bad);
    }
    // Status 2 means the command line was wrong, 1 that the file could not be read: here a missing
    // path, an unknown option and an unknown command.
    EXPECT_EQ(run({ORVANA_CLI, "inspect"}).status, 2);
    EXPECT_EQ(run({ORVANA_CLI, "inspect", "--bogus", file.string()}).status, 2);
    EXPECT_EQ(run({ORVANA_CLI, "nonsense"}).status, 2);
    // Asked-for help is a success and goes to standard output, and it needs no path.
    auto help = run({ORVANA_CLI, "inspect", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: orvana-cli inspect"), std::string::npos);
}

TEST(CliSubtitles, WritesTheTrimmedCaptions) {
    TempDir tmp;
    fs::path folder = fs::path(tmp.path()) / "p";
    fs::create_directories(folder);
    // The first line ends at 2, before the trim start at 5, and is dropped without using up a cue
    // number. The second runs from 6 to 7.5, which less 5 gives 1.0 to 2.5. The emoji is left out
    // of the text, yet its end still sets the end of the cue.
    write(folder / "project.json", R"({"duration": 20, "trimStart": 5, "trimEnd": 10, "lines": [
        {"words": [{"text": "before", "start": 1, "end": 2}]},
        {"words": [{"text": "inside", "start": 6, "end": 7}, {"text": "🎉", "start": 7, "end": 7.5}]}]})");
    auto srt = run({ORVANA_CLI, "subtitles", folder.string(), "--format", "srt"});
    ASSERT_EQ(srt.status, 0) << srt.err;
    EXPECT_EQ(srt.out, "1\n00:00:01,000 --> 00:00:02,500\ninside\n");

    fs::path out = fs::path(tmp.path()) / "captions.vtt";
    auto vtt = run({ORVANA_CLI, "subtitles", folder.string(), "--format", "vtt", "-o", out.string()});
    ASSERT_EQ(vtt.status, 0) << vtt.err;
    // With -o the captions go to the file and standard output stays empty.
    EXPECT_EQ(vtt.out, "");
    std::ifstream in(out);
    std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\ninside\n");

    // The cue has one written word, which begins with the cue itself, so there is no later word to
    // put a time before and the text is the same as without the option.
    auto timed = run({ORVANA_CLI, "subtitles", folder.string(), "--format", "vtt", "--word-times"});
    ASSERT_EQ(timed.status, 0) << timed.err;
    EXPECT_EQ(timed.out, "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\ninside\n");

    EXPECT_EQ(run({ORVANA_CLI, "subtitles", (fs::path(tmp.path()) / "none").string(), "--format", "srt"}).status, 1);

    // A conversation: names in the WebVTT always, in the SRT when asked.
    write(folder / "project.json", R"({"duration": 20, "speakers": [{"name": "Ann"}, {"name": "Bo"}], "lines": [
        {"speaker": 0, "words": [{"text": "Hi", "start": 1, "end": 2}]},
        {"speaker": 1, "words": [{"text": "Hey", "start": 2, "end": 3}]}]})");
    EXPECT_EQ(run({ORVANA_CLI, "subtitles", folder.string(), "--format", "vtt"}).out,
              "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Ann>Hi\n\n00:00:02.000 --> 00:00:03.000\n<v Bo>Hey\n");
    EXPECT_EQ(run({ORVANA_CLI, "subtitles", folder.string(), "--format", "srt"}).out,
              "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n2\n00:00:02,000 --> 00:00:03,000\nHey\n");
    // The labels put the name in capitals before the text, while the WebVTT voice tags keep it as
    // written.
    EXPECT_EQ(run({ORVANA_CLI, "subtitles", folder.string(), "--format", "srt", "--speaker-labels"}).out,
              "1\n00:00:01,000 --> 00:00:02,000\nANN: Hi\n\n2\n00:00:02,000 --> 00:00:03,000\nBO: Hey\n");
}

TEST(CliSubtitles, WrongUsageExitsWithTwoAndSaysWhy) {
    TempDir tmp;
    // The project is readable, so a status of 2 can come from the arguments alone.
    write(fs::path(tmp.path()) / "project.json", R"({"duration": 5, "lines": []})");
    const std::string project = (fs::path(tmp.path()) / "project.json").string();
    // No --format at all gives the same message as an unknown one. "extra" is taken as a second
    // path, since --word-times has no value of its own.
    struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--format", "sub"}, "--format must be srt, vtt or ass"},
        {{}, "--format must be srt, vtt or ass"},
        {{"--format", "srt", "--word-times"}, "--word-times goes with --format vtt"},
        {{"--format", "ass", "--word-times"}, "--word-times goes with --format vtt"},
        {{"--format", "vtt", "--word-times", "extra"}, "expected one PATH"},
        {{"--format", "vtt", "--speaker-labels"}, "--speaker-labels goes with --format srt"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{ORVANA_CLI, "subtitles", project};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run(argv);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Nothing may reach standard output on wrong usage, where it could be taken for subtitles.
        EXPECT_EQ(r.out, "");
    }
}

namespace {

// A picture as 8-bit RGB triples, row by row.
struct Picture {
    // A width of 0 marks a picture that could not be made; the tests check for it before they
    // measure.
    int width = 0, height = 0;
    std::string rgb;

    // x and y must lie inside the picture, as nothing checks them here. At width 1080 the pixel
    // (2, 1) starts at byte (1 * 1080 + 2) * 3 = 3246. The bytes are read as unsigned so that
    // bright values do not turn negative.
    [[nodiscard]] std::array<int, 3> at(int x, int y) const {
        auto p = reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<std::size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
    // Goes by the brightest channel, so gold counts as ink in spite of its low blue, while black
    // and very dark edge pixels do not.
    [[nodiscard]] bool ink(int x, int y) const {
        auto c = at(x, y);
        return std::max({c[0], c[1], c[2]}) > 60;
    }
};

// Has ffmpeg decode one frame to raw RGB on its standard output. The input arguments come first
// because ffmpeg applies options to the file that follows them. The caller must know the size, as
// raw video does not carry one.
Picture rgbFrom(std::vector<std::string> ffmpegInput, int width, int height) {
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-nostdin"};
    argv.insert(argv.end(), ffmpegInput.begin(), ffmpegInput.end());
    for (std::string a : {"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}) argv.push_back(a);
    auto r = run(argv);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // a Picture.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), static_cast<std::size_t>(width) * height * 3) << r.err;
    // at() relies on exactly width * height * 3 bytes, 6,220,800 for 1080 by 1920, so anything
    // else gives an empty picture.
    if (r.out.size() != static_cast<std::size_t>(width) * height * 3) return {};
    return {width, height, r.out};
}

// The frame libass draws for an ASS file on black at `time` seconds.
Picture libassFrame(const fs::path& ass, int width, int height, double time) {
    // One black frame at 100 frames a second, moved to the wanted moment before the ass filter
    // sees it. A tick is 0.01 s, so 1.7 s adds 170 and libass draws what is due at that time, with
    // no earlier frames to render.
    return rgbFrom({"-f", "lavfi", "-i",
                    "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=100:d=0.01",
                    "-vf", "setpts=PTS+" + std::to_string(std::lround(time * 100)) + ",ass=filename=" + ass.string()},
                   width, height);
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
};

// The caption's inked area, and its words as runs of inked columns (letters
// stand a few pixels apart, words a space apart).
Box inkBox(const Picture& p) {
    // Starts inside out, so the first inked pixel sets all four sides. Without ink right stays -1
    // and the box is empty.
    Box b{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.ink(x, y)) b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    return b;
}

// Gives the first and last column of each word, both inclusive, and nothing for an empty box. Ink
// at 100–140, 150–190 and 230–260 has gaps of 9 and 39 blank columns, which makes two words:
// 100–190 and 230–260.
std::vector<std::pair<int, int>> wordColumns(const Picture& p, const Box& b) {
    std::vector<std::pair<int, int>> words;
    int blank = 0;
    for (int x = b.left; x <= b.right; ++x) {
        bool inked = false;
        for (int y = b.top; y <= b.bottom && !inked; ++y) inked = p.ink(x, y);
        if (!inked) {
            ++blank;
            continue;
        }
        // The first inked column always opens a word; after that it takes at least 15 blank
        // columns, so the gaps between letters do not split one.
        if (words.empty() || blank >= 15) words.push_back({x, x});
        words.back().second = x;
        blank = 0;
    }
    return words;
}

// Pixels of the highlight (gold, 255 219 26) and of the text colour (white) in some columns.
std::pair<int, int> colours(const Picture& p, const Box& b, std::pair<int, int> columns) {
    int gold = 0, white = 0;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = columns.first; x <= columns.second; ++x) {
            auto c = p.at(x, y);
            // Gold needs blue below 90 and white needs it above 215, so no pixel counts as both.
            // Blended edge pixels may count as neither, which is why the tests compare amounts and
            // not exact totals.
            if (c[0] > 200 && c[1] > 170 && c[1] < 245 && c[2] < 90) ++gold;
            if (c[0] > 215 && c[1] > 215 && c[2] > 215) ++white;
        }
    return {gold, white};
}

}  // namespace

TEST(CliSubtitles, AssIsDrawnByLibassWithTheSpokenWordHighlightedWhereTheVideoShowsIt) {
    TempDir tmp;
    fs::path folder = fs::path(tmp.path()) / "p";
    fs::create_directories(folder);
    // The clip is plain black, so any ink in the frame taken from it further down belongs to the
    // caption.
    fs::copy_file(orvana::testing::video({.width = 320, .height = 180, .seconds = 4, .audio = false,
                                          .source = "color=c=black"}),
                  folder / "video.mp4");
    // Spoken 0.5-1.0, a pause, 1.2-2.0, then 2.0-2.6; the trim starts 0.25 s in.
    write(folder / "project.json", R"({"duration": 4, "trimStart": 0.25, "trimEnd": 4, "videoFile": "video.mp4",
        "aspect": "vertical", "lines": [{"words": [{"text": "MMM", "start": 0.5, "end": 1.0},
        {"text": "MMM", "start": 1.2, "end": 2.0}, {"text": "MMM", "start": 2.0, "end": 2.6}]}]})");
    const fs::path ass = fs::path(tmp.path()) / "captions.ass";
    auto r = run({ORVANA_CLI, "subtitles", folder.string(), "--format", "ass", "-o", ass.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "the video was read";

    // The trim start adds 0.25 s: 0.85 is 1.10 in the video, between the first word's end at 1.0
    // and the second's start at 1.2. 1.7 is 1.95, about 94% of the way through the second word.
    struct {
        double time;  // seconds from the trim start
        bool secondWordStarted;
    } moments[] = {{0.85, false}, {1.7, true}};  // in the pause; near the end of the second word
    for (auto m : moments) {
        Picture frame = libassFrame(ass, 1080, 1920, m.time);
        ASSERT_EQ(frame.width, 1080);
        Box box = inkBox(frame);
        auto words = wordColumns(frame, box);
        // Has to stop the test, as the three words are taken by index below.
        ASSERT_EQ(words.size(), 3u) << "at " << m.time;
        auto [gold1, white1] = colours(frame, box, words[0]);
        auto [gold2, white2] = colours(frame, box, words[1]);
        auto [gold3, white3] = colours(frame, box, words[2]);
        EXPECT_GT(gold1, 500) << "a spoken word stays in the highlight, at " << m.time;
        EXPECT_LT(white1, gold1 / 50) << "at " << m.time;
        if (m.secondWordStarted) {
            // A ratio, because the fill has not quite reached the word's end at this moment and
            // some white may be left.
            EXPECT_GT(gold2, 4 * white2) << "the word being spoken fills with the highlight";
        } else {
            EXPECT_EQ(gold2, 0) << "the pause is carried: the next word has not begun";
            EXPECT_GT(white2, 500);
        }
        EXPECT_EQ(gold3, 0) << "a word to come is in the text colour, at " << m.time;
        EXPECT_GT(white3, 500) << "at " << m.time;
    }

    // Where, and how big, the video itself draws the same caption.
    const fs::path png = fs::path(tmp.path()) / "frame.png";
    // A short side of 1080 makes the vertical frame 1080 by 1920, the size libass draws at, so the
    // two boxes can be compared pixel for pixel.
    auto f = run({ORVANA_CLI, "frame", folder.string(), "--time", "1.7", "--short-side", "1080", "-o", png.string()});
    ASSERT_EQ(f.status, 0) << f.err;
    Picture video = rgbFrom({"-i", png.string()}, 1080, 1920);
    Picture subtitles = libassFrame(ass, 1080, 1920, 1.7);
    ASSERT_EQ(video.width, 1080);
    Box v = inkBox(video), s = inkBox(subtitles);
    // Compares the middles of the two boxes, which allows for small differences in size between
    // the two renderers; those are checked separately below.
    EXPECT_NEAR((s.top + s.bottom) / 2.0, (v.top + v.bottom) / 2.0, 25) << "the same height on the picture";
    // 540 is half the width of 1080: the caption is centred.
    EXPECT_NEAR((s.left + s.right) / 2.0, 540, 10);
    EXPECT_NEAR(s.bottom - s.top, v.bottom - v.top, 0.12 * (v.bottom - v.top)) << "the same text size";
    EXPECT_NEAR(s.right - s.left, v.right - v.left, 0.1 * (v.right - v.left));
}

TEST(CliSubtitles, AssWithoutTheVideoTakesTheCanvasOfA16By9Source) {
    TempDir tmp;
    // With no video to measure, the source is taken as 16:9. That decides the canvas for
    // "original", 1920 by 1080, while vertical and square have shapes of their own.
    struct {
        const char* aspect;
        const char* playRes;
    } cases[] = {
        {"vertical", "PlayResX: 1080\nPlayResY: 1920\n"},
        {"square", "PlayResX: 1080\nPlayResY: 1080\n"},
        {"original", "PlayResX: 1920\nPlayResY: 1080\n"},
    };
    for (auto c : cases) {
        write(fs::path(tmp.path()) / "project.json",
              std::string(R"({"duration": 5, "videoFile": "gone.mp4", "aspect": ")") + c.aspect +
                  R"(", "lines": [{"words": [{"text": "hi", "start": 1, "end": 2}]}]})");
        auto r = run({ORVANA_CLI, "subtitles", tmp.path(), "--format", "ass"});
        // A missing video is no failure: the subtitles are still written, and the error stream
        // names the file.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.playRes), std::string::npos) << c.aspect << "\n" << r.out;
        EXPECT_NE(r.err.find("gone.mp4"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("Style: Default,Inter-Black,"), std::string::npos) << "the renderer's font for system-black";
        // Stops before the caption's text, so this holds the times and the empty fields but not
        // the tags or words that follow.
        EXPECT_NE(r.out.find("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,"), std::string::npos);
    }
}
