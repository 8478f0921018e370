#include "model/subtitles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace orvana;
namespace fs = std::filesystem;

namespace {

Word word(std::string text, double start, double end) {
    Word w;
    w.text = std::move(text);
    w.start = start;
    w.end = end;
    return w;
}

CaptionLine line(std::vector<Word> words) { return CaptionLine{Uuid::random(), std::move(words)}; }

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(Subtitles, WritesSrtAndVtt) {
    std::vector<CaptionLine> lines{line({word("second", 3, 3.6), word("caption", 3.6, 4.1)}),
                                   line({word("first", 1.25, 1.5), word("caption", 1.5, 2), word("words", 2, 2.9)})};
    EXPECT_EQ(SubtitleWriter::srt(lines, 0, 10),
              "1\n00:00:01,250 --> 00:00:02,900\nfirst caption words\n\n"
              "2\n00:00:03,000 --> 00:00:04,100\nsecond caption\n");
    EXPECT_EQ(SubtitleWriter::vtt(lines, 0, 10),
              "WEBVTT\n\n00:00:01.250 --> 00:00:02.900\nfirst caption words\n\n"
              "00:00:03.000 --> 00:00:04.100\nsecond caption\n");
}

TEST(Subtitles, NothingToWrite) {
    EXPECT_EQ(SubtitleWriter::srt({}, 0, 10), "");
    EXPECT_EQ(SubtitleWriter::vtt({}, 0, 10), "WEBVTT\n\n");
    std::vector<CaptionLine> outside{line({word("late", 20, 21)}), line({}), line({word("😀", 1, 2)})};
    EXPECT_EQ(SubtitleWriter::srt(outside, 0, 10), "");
    EXPECT_EQ(SubtitleWriter::vtt(outside, 0, 10), "WEBVTT\n\n");
}

TEST(Subtitles, CuesAreClippedToTheTrimAndTimedFromItsStart) {
    using Cue = SubtitleWriter::Cue;
    auto l = line({word("four", 4, 5), word("six", 5, 6)});
    EXPECT_EQ(SubtitleWriter::cues({l}, 5, 10), (std::vector<Cue>{{0, 1, "four six"}}));
    EXPECT_EQ(SubtitleWriter::cues({l}, 0, 5.5), (std::vector<Cue>{{4, 5.5, "four six"}}));
    EXPECT_TRUE(SubtitleWriter::cues({l}, 6, 10).empty()) << "ends exactly at the trim start";
    EXPECT_TRUE(SubtitleWriter::cues({l}, 0, 4).empty()) << "starts exactly at the trim end";
    auto instant = SubtitleWriter::cues({line({word("blink", 2, 2)})}, 0, 10);
    ASSERT_EQ(instant.size(), 1u);
    EXPECT_DOUBLE_EQ(instant[0].end, 2.001);
    EXPECT_EQ(SubtitleWriter::srt({line({word("blink", 2, 2)})}, 0, 10),
              "1\n00:00:02,000 --> 00:00:02,001\nblink\n");
}

TEST(Subtitles, CueTextDropsEmojiWordsWithoutDoubleSpaces) {
    auto cs = SubtitleWriter::cues({line({word("so", 0, 1), word("🔥🔥", 1, 2), word(" good❤️ ", 2, 3)})}, 0, 10);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(cs[0].text, "so good");
    auto upper = SubtitleWriter::cues({line({word("#1", 0, 1), word("©2026", 1, 2)})}, 0, 10);
    EXPECT_EQ(upper[0].text, "#1 ©2026");
}

TEST(Subtitles, OrderIsByStartAndStable) {
    std::vector<CaptionLine> lines{line({word("b", 2, 3)}), line({word("a1", 1, 2)}), line({word("a2", 1, 1.5)})};
    EXPECT_EQ(SubtitleWriter::srt(lines, 0, 10),
              "1\n00:00:01,000 --> 00:00:02,000\na1\n\n"
              "2\n00:00:01,000 --> 00:00:01,500\na2\n\n"
              "3\n00:00:02,000 --> 00:00:03,000\nb\n");
}

TEST(Subtitles, Stamps) {
    struct {
        double t;
        const char* sep;
        const char* text;
    } cases[] = {
        {0.0005, ",", "00:00:00,001"}, {3725.5, ",", "01:02:05,500"}, {-3, ".", "00:00:00.000"},
        {std::numeric_limits<double>::quiet_NaN(), ",", "00:00:00,000"},
        {360000, ",", "100:00:00,000"}, {59.9994, ".", "00:00:59.999"}, {59.9996, ".", "00:01:00.000"},
    };
    for (auto c : cases) EXPECT_EQ(SubtitleWriter::stamp(c.t, c.sep), c.text) << c.t;
}

TEST(ExportDoc, WritesTextOrACopyReplacingTheTarget) {
    fs::path dir = fs::temp_directory_path() / ("orv-exportdoc-" + Uuid::random().text());
    fs::create_directories(dir);
    auto target = dir / "out.srt";
    {
        std::ofstream(target) << "old contents that are longer";
    }
    ExportDoc{std::nullopt, std::string("1\nhi\n")}.write(target);
    EXPECT_EQ(slurp(target), "1\nhi\n");
    ExportDoc{}.write(dir / "empty.vtt");
    EXPECT_EQ(fs::file_size(dir / "empty.vtt"), 0u);

    std::string big(300000, 'v');
    {
        std::ofstream(dir / "video.mp4", std::ios::binary) << big;
    }
    ExportDoc{dir / "video.mp4", std::nullopt}.write(dir / "copy.mp4");
    EXPECT_EQ(slurp(dir / "copy.mp4"), big);

    EXPECT_THROW((ExportDoc{dir / "missing.mp4", std::nullopt}.write(target)), fs::filesystem_error);
    EXPECT_EQ(slurp(target), "1\nhi\n") << "a failed save leaves the old file";
    EXPECT_THROW((ExportDoc{std::nullopt, "x"}.write(dir / "no" / "such" / "dir.srt")), fs::filesystem_error);
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 4) << "no temporary files left behind";
    fs::remove_all(dir);
}
