/*
 * Feeds caption lines, made of words with start and end times, to the subtitle writer and checks
 * the SRT, WebVTT and ASS text it returns. Plain cases are compared literally; richer ones are
 * read back by the small strict parsers in this file, which throw std::runtime_error on malformed
 * output, so a bad format shows up apart from a wrong time. Generated words come from a generator
 * with a fixed seed. The last two tests save real files through ExportDoc in their own temporary
 * directory and check what is left there after success, a failed save, a stop and a full disk.
 */
#include "model/subtitles.h"
#include "model/error.h"
#include "support/faults.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <stop_token>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

using namespace orvana;
namespace fs = std::filesystem;
using orvana::testing::word;

namespace {

// Takes the words in the order given, without sorting or checking their times, so tests can build
// overlapping, backward or empty lines.
CaptionLine line(std::vector<Word> words) { return CaptionLine{Uuid::random(), std::move(words)}; }

// A file that can't be opened reads as an empty string, so this alone can't show that an empty
// file exists.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(Subtitles, WritesSrtAndVtt) {
    // The later line is given first, so the cues come out right only if the writer sorts them. A
    // cue runs from its first word's start to its last word's end, here 1.25 to 2.9.
    std::vector<CaptionLine> lines{line({word("second", 3, 3.6), word("caption", 3.6, 4.1)}),
                                   line({word("first", 1.25, 1.5), word("caption", 1.5, 2), word("words", 2, 2.9)})};
    EXPECT_EQ(SubtitleWriter::srt(lines, 0, 10),
              "1\n00:00:01,250 --> 00:00:02,900\nfirst caption words\n\n"
              "2\n00:00:03,000 --> 00:00:04,100\nsecond caption\n");
    EXPECT_EQ(SubtitleWriter::vtt(lines, 0, 10),
              "WEBVTT\n\n00:00:01.250 --> 00:00:02.900\nfirst caption words\n\n"
              "00:00:03.000 --> 00:00:04.100\nsecond caption\n");
}

TEST(Subtitles, RightToLeftTextIsCarriedAsWritten) {
    // Players lay SRT and WebVTT out themselves: the words go in reading
    // order, unchanged, with no direction marks added.
    std::vector<CaptionLine> lines{line({word("مرحبا", 1, 1.5), word("John", 1.5, 2), word("Smith،", 2, 2.5)}),
                                   line({word("שלום", 3, 3.5), word("עולם!", 3.5, 4)})};
    EXPECT_EQ(SubtitleWriter::srt(lines, 0, 10),
              "1\n00:00:01,000 --> 00:00:02,500\nمرحبا John Smith،\n\n"
              "2\n00:00:03,000 --> 00:00:04,000\nשלום עולם!\n");
    EXPECT_EQ(SubtitleWriter::vtt(lines, 0, 10),
              "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nمرحبا John Smith،\n\n"
              "00:00:03.000 --> 00:00:04.000\nשלום עולם!\n");
}

TEST(Subtitles, NothingToWrite) {
    EXPECT_EQ(SubtitleWriter::srt({}, 0, 10), "");
    EXPECT_EQ(SubtitleWriter::vtt({}, 0, 10), "WEBVTT\n\n");
    // Three lines that give no cue: one starts at 20, after the trim end of 10, one has no words,
    // and one has only an emoji, which leaves no text.
    std::vector<CaptionLine> outside{line({word("late", 20, 21)}), line({}), line({word("😀", 1, 2)})};
    EXPECT_EQ(SubtitleWriter::srt(outside, 0, 10), "");
    EXPECT_EQ(SubtitleWriter::vtt(outside, 0, 10), "WEBVTT\n\n");
}

TEST(Subtitles, CuesAreClippedToTheTrimAndTimedFromItsStart) {
    using Cue = SubtitleWriter::Cue;
    auto l = line({word("four", 4, 5), word("six", 5, 6)});
    // The line spans 4 to 6. The trim cuts that to 5 to 6, and taking off the trim start of 5
    // gives 0 to 1. The text stays whole, though "four" ends where the trim begins.
    EXPECT_EQ(SubtitleWriter::cues({l}, 5, 10), (std::vector<Cue>{{0, 1, "four six"}}));
    EXPECT_EQ(SubtitleWriter::cues({l}, 0, 5.5), (std::vector<Cue>{{4, 5.5, "four six"}}));
    EXPECT_TRUE(SubtitleWriter::cues({l}, 6, 10).empty()) << "ends exactly at the trim start";
    EXPECT_TRUE(SubtitleWriter::cues({l}, 0, 4).empty()) << "starts exactly at the trim end";
    // A word without length still needs a cue that ends after it starts, so the end is moved one
    // millisecond on, from 2 to 2.001.
    auto instant = SubtitleWriter::cues({line({word("blink", 2, 2)})}, 0, 10);
    ASSERT_EQ(instant.size(), 1u);
    EXPECT_DOUBLE_EQ(instant[0].end, 2.001);
    EXPECT_EQ(SubtitleWriter::srt({line({word("blink", 2, 2)})}, 0, 10),
              "1\n00:00:02,000 --> 00:00:02,001\nblink\n");
}

TEST(Subtitles, CueTextDropsEmojiWordsWithoutDoubleSpaces) {
    // A word of nothing but emoji must take its separating space with it, and a mixed word loses
    // its emoji and outer spaces, so " good❤️ " joins as "good".
    auto cs = SubtitleWriter::cues({line({word("so", 0, 1), word("🔥🔥", 1, 2), word(" good❤️ ", 2, 3)})}, 0, 10);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(cs[0].text, "so good");
    // Unicode counts "#", digits and "©" among the characters that can form emoji, so a filter
    // based on that property alone would wrongly eat this text.
    auto upper = SubtitleWriter::cues({line({word("#1", 0, 1), word("©2026", 1, 2)})}, 0, 10);
    EXPECT_EQ(upper[0].text, "#1 ©2026");
}

TEST(Subtitles, OrderIsByStartAndStable) {
    // "a1" and "a2" both start at 1. "a1" ends later but was given first and must stay first:
    // equal starts keep the input order and ends play no part.
    std::vector<CaptionLine> lines{line({word("b", 2, 3)}), line({word("a1", 1, 2)}), line({word("a2", 1, 1.5)})};
    EXPECT_EQ(SubtitleWriter::srt(lines, 0, 10),
              "1\n00:00:01,000 --> 00:00:02,000\na1\n\n"
              "2\n00:00:01,000 --> 00:00:01,500\na2\n\n"
              "3\n00:00:02,000 --> 00:00:03,000\nb\n");
}

TEST(Subtitles, Stamps) {
    // Times round to the nearest millisecond and the carry goes all the way up: 59.9996 becomes
    // one minute, while 59.9994 stays at 59.999. Negative and NaN times print as zero, and 360000
    // seconds is 100 hours, so the hour field grows beyond two digits.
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

// ---- WebVTT with word times ----

namespace {

// Finds each field by its distance from the first colon, so hours may have more than two digits.
// For "01:02:05.500" the colon is at 2, the length is 2 + 10, and the result is 3725500.
long long vttMilliseconds(std::string_view t) {
    // HH+:MM:SS.mmm
    auto colon = t.find(':');
    // The length is tested before the characters at colon + 3 and colon + 6 are read, which keeps
    // those two reads inside the view.
    if (colon == std::string_view::npos || colon < 2 || t.size() != colon + 10 || t[colon + 3] != ':' ||
        t[colon + 6] != '.')
        throw std::runtime_error("bad timestamp " + std::string(t));
    // Checks each remaining character itself because std::stoi would accept a sign or leading
    // spaces. The cast is needed since std::isdigit is undefined for negative char values, which
    // UTF-8 bytes can be.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (i != colon && i != colon + 3 && i != colon + 6 && !std::isdigit(static_cast<unsigned char>(t[i])))
            throw std::runtime_error("bad timestamp " + std::string(t));
    long long h = std::stoll(std::string(t.substr(0, colon)));
    int m = std::stoi(std::string(t.substr(colon + 1, 2))), sec = std::stoi(std::string(t.substr(colon + 4, 2)));
    if (m > 59 || sec > 59) throw std::runtime_error("bad timestamp " + std::string(t));
    return ((h * 60 + m) * 60 + sec) * 1000 + std::stoi(std::string(t.substr(colon + 7, 3)));
}

// Times are whole milliseconds as printed in the file, counted from the trim start, so they
// compare exactly.
struct VttCue {
    long long start = 0, end = 0;
    std::vector<long long> stamps;  // the timestamp tags, in order
    std::string text;               // references resolved, tags removed
};

// A strict reader for the WebVTT this writer produces: the header, then
// blocks of a timing line and a payload, one empty line between blocks. In
// a payload "<" only opens a timestamp tag, which is later than the cue
// start and every tag before it and earlier than the cue end; "&" only
// starts &amp; &lt; &gt;; no line is empty or holds "-->". Throws
// std::runtime_error saying what is wrong.
std::vector<VttCue> parseVtt(const std::string& file) {
    if (file.rfind("WEBVTT\n\n", 0) != 0) throw std::runtime_error("no header");
    std::vector<std::string> lines;
    // Skips the eight characters of the header and its empty line. Nothing after them is a valid
    // file without cues.
    std::string body = file.substr(8);
    if (body.empty()) return {};
    // std::getline returns an unfinished last line just like a finished one, so a missing final
    // line break has to be caught here.
    if (body.back() != '\n') throw std::runtime_error("no final line break");
    std::istringstream in(body);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::vector<VttCue> cues;
    std::size_t i = 0;
    while (i < lines.size()) {
        // The separator is consumed before each cue except the first. A second empty line in a row
        // then fails as a timing line, and one at the end of the file runs into the check below.
        if (!cues.empty()) {
            if (!lines[i].empty()) throw std::runtime_error("no empty line before: " + lines[i]);
            ++i;
        }
        if (i >= lines.size()) throw std::runtime_error("empty line at the end");
        const std::string& timing = lines[i++];
        auto arrow = timing.find(" --> ");
        if (arrow == std::string::npos) throw std::runtime_error("not a timing line: " + timing);
        VttCue cue;
        cue.start = vttMilliseconds(std::string_view(timing).substr(0, arrow));
        // The arrow with its two spaces is five characters long. Anything after the end time, such
        // as cue settings, fails the exact length check in vttMilliseconds.
        cue.end = vttMilliseconds(std::string_view(timing).substr(arrow + 5));
        if (cue.end <= cue.start) throw std::runtime_error("cue ends before it starts: " + timing);
        std::size_t payload = 0;
        // The payload runs to the next empty line or the end of the file. Counting its lines lets
        // the text get a line break between lines but none before the first.
        for (; i < lines.size() && !lines[i].empty(); ++i, ++payload) {
            const std::string& l = lines[i];
            if (l.find("-->") != std::string::npos) throw std::runtime_error("arrow in the text: " + l);
            if (payload) cue.text.push_back('\n');
            // The lower limit carries over from earlier payload lines, so the tags must rise
            // through the whole cue and not just within one line. Before the first tag the limit
            // is the cue start.
            long long last = cue.start;
            if (!cue.stamps.empty()) last = cue.stamps.back();
            for (std::size_t k = 0; k < l.size(); ++k) {
                if (l[k] == '<') {
                    auto close = l.find('>', k);
                    if (close == std::string::npos) throw std::runtime_error("open tag: " + l);
                    long long at = vttMilliseconds(std::string_view(l).substr(k + 1, close - k - 1));
                    // Both limits are strict: in a cue from 1.250 to 2.900, tags at 1.500 and
                    // 2.000 pass, while one at 1.250 or 2.900 throws.
                    if (at <= last || at >= cue.end)
                        throw std::runtime_error("timestamp out of order or outside the cue: " + l);
                    cue.stamps.push_back(last = at);
                    // Leaves the index on the ">", so the loop goes on with the character after
                    // the tag.
                    k = close;
                } else if (l[k] == '&') {
                    auto semi = l.find(';', k);
                    // Without a semicolon the reference becomes an empty string, which is not in
                    // the table, so the throw comes before the position is used as an index.
                    std::string ref = semi == std::string::npos ? "" : l.substr(k, semi - k + 1);
                    static const std::map<std::string, char> refs{{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
                    auto it = refs.find(ref);
                    if (it == refs.end()) throw std::runtime_error("bad reference: " + l);
                    cue.text.push_back(it->second);
                    k = semi;
                } else if (l[k] == '>') {
                    throw std::runtime_error("bare > in: " + l);
                } else {
                    // Copying byte by byte keeps UTF-8 intact, because the markup characters
                    // looked for above are ASCII and never occur inside a multibyte character.
                    cue.text.push_back(l[k]);
                }
            }
        }
        if (payload == 0) throw std::runtime_error("cue without text: " + timing);
        cues.push_back(std::move(cue));
    }
    return cues;
}

std::string wordTimed(const std::vector<CaptionLine>& lines, double trimStart, double trimEnd) {
    return SubtitleWriter::vtt(lines, trimStart, trimEnd, SubtitleWriter::Timing::words);
}

}  // namespace

TEST(SubtitlesWordTimes, TagEachLaterWordWithItsStart) {
    std::vector<CaptionLine> lines{line({word("second", 3, 3.6), word("caption", 3.6, 4.1)}),
                                   line({word("first", 1.25, 1.5), word("caption", 1.5, 2), word("words", 2, 2.9)})};
    // The first word has no tag, since the cue start already gives its time. Each tag stands after
    // the space, directly before its word.
    EXPECT_EQ(wordTimed(lines, 0, 10),
              "WEBVTT\n\n00:00:01.250 --> 00:00:02.900\nfirst <00:00:01.500>caption <00:00:02.000>words\n\n"
              "00:00:03.000 --> 00:00:04.100\nsecond <00:00:03.600>caption\n");
    // The trim from 1.5 to 3.3 puts the first "caption" exactly on its cue start, while "words" at
    // 2 becomes 0.5 and keeps its tag. The second line is cut to 3 to 3.3, and its "caption" at
    // 3.6 lies beyond that.
    EXPECT_EQ(wordTimed(lines, 1.5, 3.3),
              "WEBVTT\n\n00:00:00.000 --> 00:00:01.400\nfirst caption <00:00:00.500>words\n\n"
              "00:00:01.500 --> 00:00:01.800\nsecond caption\n")
        << "times from the trim start; words at or before the cue start, or at its end, take no tag";
    EXPECT_EQ(wordTimed({}, 0, 10), "WEBVTT\n\n");
    EXPECT_EQ(SubtitleWriter::vtt(lines, 0, 10, SubtitleWriter::Timing::lines), SubtitleWriter::vtt(lines, 0, 10));
}

TEST(SubtitlesWordTimes, PayloadEdgeCases) {
    // A word gets a tag only if its time, as printed, is later than the cue start and the last tag
    // written. So 1.0004 prints as 1.000 and gets none, and after a tag at 1.7 the word at 1.6
    // gets none but the one at 1.8 does. Leading and doubled line breaks shrink because an empty
    // line would end the cue; the word that is only a line break leaves just its tag.
    struct {
        const char* what;
        std::vector<Word> words;
        const char* payload;
    } cases[] = {
        {"same start", {word("a", 1, 1.5), word("b", 1, 2)}, "a b"},
        {"same millisecond", {word("a", 1, 1.0004), word("b", 1.0004, 2)}, "a b"},
        {"going back in time", {word("a", 1, 1.5), word("b", 0.5, 2), word("c", 1.2, 2)}, "a b <00:00:01.200>c"},
        {"a later tag only after an earlier one",
         {word("a", 1, 1.5), word("b", 1.7, 2), word("c", 1.6, 2), word("d", 1.8, 2)},
         "a <00:00:01.700>b c <00:00:01.800>d"},
        {"emoji word dropped", {word("so", 0, 1), word("🔥", 1, 2), word("good", 2, 3)}, "so <00:00:02.000>good"},
        {"markup escaped", {word("R&D", 0, 1), word("<b>x</b>", 1, 2), word("a-->b", 2, 3)},
         "R&amp;D <00:00:01.000>&lt;b&gt;x&lt;/b&gt; <00:00:02.000>a--&gt;b"},
        {"line breaks kept, never an empty line", {word("\n\none\r\n\r\ntwo", 0, 1), word("\n", 1, 2)},
         "one\ntwo <00:00:01.000>"},
    };
    for (const auto& c : cases) {
        std::string out = wordTimed({line(c.words)}, 0, 10);
        // Searching from 8 skips the header, so this finds the end of the timing line and the rest
        // is the payload. The assertion after it matters: npos + 1 would wrap to 0 and compare the
        // whole file.
        auto nl = out.find('\n', 8);
        ASSERT_NE(nl, std::string::npos) << c.what;
        EXPECT_EQ(out.substr(nl + 1), std::string(c.payload) + "\n") << c.what;
        EXPECT_NO_THROW(parseVtt(out)) << c.what << ": " << out;
    }
}

TEST(SubtitlesWordTimes, EveryFileIsStrictWebVttWithTheLinesCuesAndText) {
    // The fixed seed repeats the same sequence on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(7);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    const std::vector<std::string> texts{"hello", "R&D", "<i>", "a>b", "😀", "it's", "x", "ünïcode", "--", "3.5"};
    for (int round = 0; round < 200; ++round) {
        std::vector<CaptionLine> lines;
        // Truncation gives 0 to 5 lines, so rounds without a single cue are possible too.
        int count = static_cast<int>(uniform(0, 6));
        for (int l = 0; l < count; ++l) {
            std::vector<Word> words;
            double t = uniform(0, 20);
            int n = static_cast<int>(uniform(1, 6));
            for (int k = 0; k < n; ++k) {
                // Mostly in order, sometimes overlapping or going back, with
                // times that do not fall on whole milliseconds.
                double start = t + uniform(-0.2, 0.4), end = start + uniform(0, 0.6);
                // The draw is truncated to an index, so its upper bound of 10 has to follow the
                // number of entries in texts.
                words.push_back(word(texts[static_cast<std::size_t>(uniform(0, 10))], start, end));
                // The next word is placed relative to this end, from 0.2 seconds before it to 0.4
                // after, which is what makes overlaps and pauses.
                t = end;
            }
            lines.push_back(line(words));
        }
        // The window is drawn apart from the words, so it can cut through a line or leave it out
        // altogether, but it is at least about 0.1 seconds long.
        double trimStart = uniform(0, 8), trimEnd = trimStart + uniform(0.1, 15);
        std::string out = wordTimed(lines, trimStart, trimEnd);
        // Declared outside the assertion because the macro runs its statement in a scope of its
        // own, and the result is needed afterwards.
        std::vector<VttCue> parsed;
        ASSERT_NO_THROW(parsed = parseVtt(out)) << out;
        // The plain cues are the reference: adding word times must change neither which cues exist
        // nor their text.
        auto expected = SubtitleWriter::cues(lines, trimStart, trimEnd);
        ASSERT_EQ(parsed.size(), expected.size()) << out;
        for (std::size_t k = 0; k < parsed.size(); ++k) {
            EXPECT_EQ(parsed[k].text, expected[k].text);
            // The file holds rounded milliseconds and the expected cue unrounded seconds, so both
            // go through the same stamp function before they are compared.
            EXPECT_EQ(SubtitleWriter::stamp(static_cast<double>(parsed[k].start) / 1000, "."),
                      SubtitleWriter::stamp(expected[k].start, "."));
        }
    }
}

TEST(SubtitlesWordTimes, WordCuesKeepEachWordInsideItsCue) {
    // With a trim from 4 to 10, "early" is cut to 4 to 4.5 and becomes 0 to 0.5, and "late" is cut
    // to 5 to 10 and becomes 1 to 6. The dropped emoji leaves the gap between them, and the
    // emphasis flag of "late" is carried along.
    auto cs = SubtitleWriter::wordCues({line({word("early", 3, 4.5), word("🎉", 4.5, 5), word("late", 5, 12, true)})},
                                       4, 10);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(cs[0].start, 0);
    EXPECT_EQ(cs[0].end, 6);
    EXPECT_EQ(cs[0].words, (std::vector<SubtitleWriter::CueWord>{{"early", 0, 0.5, false}, {"late", 1, 6, true}}));
}

// ---- ASS ----

namespace {

// Values stay text and are stored under the names in the Format lines, so the tests don't depend
// on the column order. Looking up a missing name with operator[] adds an empty string, which then
// fails against the expected value.
struct AssFile {
    std::map<std::string, std::string> info;  // [Script Info] keys
    std::map<std::string, std::string> style;  // the Default style, field by field
    std::vector<std::map<std::string, std::string>> events;
};

// Stops splitting one field short of count and puts the rest into the last one: "a,b,c,d" with a
// count of 3 gives "a", "b" and "c,d". Too few commas give fewer fields, which the caller detects
// by the size.
std::vector<std::string> splitFields(const std::string& s, std::size_t count) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (out.size() + 1 < count) {
        auto comma = s.find(',', at);
        if (comma == std::string::npos) break;
        out.push_back(s.substr(at, comma - at));
        at = comma + 1;
    }
    out.push_back(s.substr(at));  // the last field keeps its commas (event text)
    return out;
}

// Removes leading spaces only. Trailing ones may belong to the event text and have to survive.
std::string trimmed(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// Reads the sections and fields by their Format lines, as ASS readers do.
AssFile parseAss(const std::string& text) {
    AssFile f;
    std::istringstream in(text);
    std::string section;
    std::vector<std::string> format;
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] == ';') continue;
        if (l[0] == '[') {
            section = l;
            // Styles and events each have their own Format line, so the columns of one section
            // must not be applied to the next.
            format.clear();
            continue;
        }
        auto colon = l.find(':');
        if (colon == std::string::npos) throw std::runtime_error("not a key: " + l);
        // Splits at the first colon only, so the colons inside event times stay in the value.
        std::string key = l.substr(0, colon), value = trimmed(l.substr(colon + 1));
        if (section == "[Script Info]") {
            f.info[key] = value;
        } else if (key == "Format") {
            format.clear();
            // The count only has to exceed the number of columns, so that each comma in a Format
            // line separates two names.
            for (auto& name : splitFields(value, 100)) format.push_back(trimmed(name));
        } else if (key == "Style" || key == "Dialogue") {
            // Text is the last column, so its commas are kept. If no Format line came before, the
            // split still yields one field against zero names, and the size check below throws.
            auto values = splitFields(value, format.size());
            if (values.size() != format.size()) throw std::runtime_error("wrong field count: " + l);
            std::map<std::string, std::string> m;
            for (std::size_t k = 0; k < format.size(); ++k) m[format[k]] = values[k];
            // A later Style line would replace an earlier one, whatever its name.
            if (key == "Style") f.style = m;
            else f.events.push_back(m);
        } else {
            throw std::runtime_error("unexpected line: " + l);
        }
    }
    return f;
}

long long assCentiseconds(const std::string& t) {
    // H:MM:SS.cc
    int h = 0, m = 0, s = 0, c = 0;
    // Catches anything after the centiseconds: a clean time fills exactly four fields, and one
    // more character makes sscanf return 5. The minimum length of ten, as in "0:00:01.00", rejects
    // one-digit minutes or seconds, which %2d would accept.
    char tail = 0;
    if (std::sscanf(t.c_str(), "%d:%2d:%2d.%2d%c", &h, &m, &s, &c, &tail) != 4 || t.size() < 10)
        throw std::runtime_error("bad ASS time " + t);
    return ((h * 60LL + m) * 60 + s) * 100 + c;
}

// Times count from the start of the event, so a test must add the event's Start before comparing
// them with the trimmed timeline.
struct Syllables {
    std::vector<std::pair<long long, long long>> times;  // per visible syllable, from the event start, cs
    std::string text;                                     // the text a renderer shows
    std::vector<std::string> tags;                        // every override tag
};

// Splits an event text the way ASS renderers read it: an unescaped "{"
// opens an override block up to "}", "\{" and "\}" are braces, "\N" a line
// break; a backslash before anything else (here a word joiner) is itself.
// Karaoke syllables follow each other; empty ones (pauses, spaces) are not
// listed.
Syllables syllables(const std::string& t) {
    Syllables out;
    // The first value is the running clock, the sum of the finished syllables. The second is the
    // length of the open syllable, and -1 means that no karaoke tag has come yet, so text before
    // one gets no time.
    long long at = 0, pending = -1;
    std::string syllable;
    // Karaoke tags hold lengths and no start times, so a syllable starts where the lengths before
    // it add up to. With {\kf50}a{\k20} {\kf30}b, "a" runs from 0 to 50, the blank only moves the
    // clock to 70, and "b" runs from 70 to 100.
    auto finish = [&] {
        if (pending >= 0) {
            bool visible = syllable.find_first_not_of(' ') != std::string::npos;
            if (visible) out.times.push_back({at, at + pending});
            at += pending;
        }
        syllable.clear();
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '{') {
            auto close = t.find('}', i);
            if (close == std::string::npos) throw std::runtime_error("open block in " + t);
            std::string block = t.substr(i + 1, close - i - 1);
            // One block can hold several tags; each runs from its backslash to the next one or to
            // the end of the block.
            for (std::size_t b = block.find('\\'); b != std::string::npos;) {
                auto next = block.find('\\', b + 1);
                std::string tag = block.substr(b + 1, next == std::string::npos ? std::string::npos : next - b - 1);
                out.tags.push_back(tag);
                // Takes kf, or k directly followed by a digit, so that other tags starting with k
                // are not read as lengths. The previous syllable must be closed before its length
                // is overwritten.
                if (tag.rfind("kf", 0) == 0 || (tag.rfind("k", 0) == 0 && tag.size() > 1 && std::isdigit(tag[1]))) {
                    finish();
                    pending = std::stoll(tag.substr(tag[1] == 'f' ? 2 : 1));
                }
                b = next;
            }
            i = close;
        } else if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == '{' || t[i + 1] == '}')) {
            // The increment moves onto the escaped brace, which the next line then reads as well,
            // so the backslash reaches neither text.
            syllable += t[++i];
            out.text += t[i];
        } else if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == 'N' || t[i + 1] == 'n' || t[i + 1] == 'h')) {
            syllable += '\n';
            out.text += t[i + 1] == 'h' ? ' ' : '\n';
            ++i;
        } else {
            syllable += t[i];
            out.text += t[i];
        }
    }
    // No tag follows the last syllable, so it has to be closed here or its time would be lost.
    finish();
    return out;
}

// The number scales the font size: a style size of 0.1 on a canvas 1080 high gives 0.1 × 1080 ×
// 1.21 = 130.68, as the translucent case below expects.
const SubtitleWriter::AssFont inter{"Inter-Black", 1.21};

// By default the trim covers the whole project. The duration stays at 60 even when a test passes a
// later trim end to reach times beyond an hour.
Project assProject(std::vector<CaptionLine> lines, double trimStart = 0, double trimEnd = 60) {
    Project p;
    p.duration = 60;
    p.trimStart = trimStart;
    p.trimEnd = trimEnd;
    p.lines = std::move(lines);
    return p;
}

// Word joiners are invisible, so they are removed before the shown text is compared with what the
// user typed. Each one takes several bytes in UTF-8, hence the erase by encoded length.
std::string withoutWordJoiners(std::string s) {
    for (std::size_t at; (at = s.find("\u2060")) != std::string::npos;) s.erase(at, std::string("\u2060").size());
    return s;
}

}  // namespace

TEST(SubtitlesAss, ScriptAndStyleCarryTheCanvasAndTheLook) {
    // ASS writes colours as alpha, blue, green, red, with alpha counting transparency, so 00 is
    // opaque. The highlight is the primary colour and the plain text the secondary, because
    // karaoke turns a word from secondary to primary as it is spoken.
    struct {
        const char* what;
        CaptionStyle style;
        Size canvas;
        std::map<std::string, std::string> fields;
    } cases[] = {
        {"karaoke on a vertical canvas", CaptionStyle::preset(StyleKind::karaoke), {1080, 1920},
         {{"Fontname", "Inter-Black"}, {"Fontsize", "98.01"}, {"PrimaryColour", "&H001ADBFF"},
          {"SecondaryColour", "&H00FFFFFF"}, {"OutlineColour", "&H00000000"}, {"BorderStyle", "1"},
          {"Outline", "4.86"}, {"Alignment", "5"}, {"MarginL", "65"}, {"MarginR", "65"},
          // -1: libass finds each event's direction itself (right to left for Hebrew).
          {"Encoding", "-1"}}},
        {"translucent colours", [] {
             auto s = CaptionStyle::preset(StyleKind::outline);
             // Red 0.2, green 0.4 and blue 0.6 are 33, 66 and 99 in hex and come out in reverse
             // order. An opacity of 0.5 leaves a transparency of 7F, which gives &H7F996633.
             s.text = {0.2, 0.4, 0.6, 0.5};
             s.highlight = {1, 0, 0, 0};
             s.outline = {0, 1, 0, 1};
             s.size = 0.1;
             return s;
         }(), {1920, 1080},
         {{"PrimaryColour", "&HFF0000FF"}, {"SecondaryColour", "&H7F996633"}, {"OutlineColour", "&H0000FF00"},
          {"Fontsize", "130.68"}, {"Outline", "10.8"}, {"MarginL", "115"}}},
        {"boxed: the box as an opaque box", CaptionStyle::preset(StyleKind::boxed), {1080, 1080},
         {{"BorderStyle", "3"}, {"OutlineColour", "&H14FF4573"}}},
        {"lower third: smaller, at the left", CaptionStyle::preset(StyleKind::lowerThird), {1080, 1920},
         {{"Fontsize", "62.73"}, {"Alignment", "4"}, {"BorderStyle", "3"}}},
    };
    for (const auto& c : cases) {
        Project p = assProject({line({word("hi", 1, 2)})});
        p.style = c.style;
        AssFile f;
        ASSERT_NO_THROW(f = parseAss(SubtitleWriter::ass(p, c.canvas, inter))) << c.what;
        EXPECT_EQ(f.info["ScriptType"], "v4.00+") << c.what;
        // The script resolution equals the canvas, so positions, sizes and margins in the file are
        // canvas pixels.
        EXPECT_EQ(f.info["PlayResX"], std::to_string(static_cast<int>(c.canvas.width))) << c.what;
        EXPECT_EQ(f.info["PlayResY"], std::to_string(static_cast<int>(c.canvas.height))) << c.what;
        EXPECT_EQ(f.style["Name"], "Default") << c.what;
        for (const auto& [key, value] : c.fields) EXPECT_EQ(f.style[key], value) << c.what << ": " << key;
        ASSERT_EQ(f.events.size(), 1u) << c.what;
        EXPECT_EQ(f.events[0]["Style"], "Default");
    }
    // Without lines the script still has its style but no events. The comma in the font name
    // becomes a space, which together with the one already there makes two.
    Project p = assProject({});
    auto f = parseAss(SubtitleWriter::ass(p, {1080, 1920}, {"Odd, Name", 1}));
    EXPECT_EQ(f.style["Fontname"], "Odd  Name") << "a comma would shift every later field";
    EXPECT_TRUE(f.events.empty());
}

TEST(SubtitlesAss, EventsArePlacedAtTheStylesHeight) {
    // The height is a fraction of the canvas: 0.75 × 1920 = 1440 and 0.86 × 1920 = 1651.2. The
    // side margin is 6 % of the width, 64.8 rounded to 65, so the right edge is at 1080 - 65 =
    // 1015. Direction comes from the first letter that has one: digits and quotation marks are
    // passed over, so "2024 Hello שלום" stays at the left. Centred styles keep their position for
    // Hebrew too.
    struct {
        StyleKind kind;
        double y;
        const char* pos;
        const char* text = "hi";
    } cases[] = {
        {StyleKind::karaoke, 0.75, "{\\pos(540,1440)}"},
        {StyleKind::pop, 0.5, "{\\pos(540,960)}"},
        {StyleKind::pop, 0, "{\\pos(540,170.5)}"},  // kept inside the 6 % margin
        {StyleKind::lowerThird, 0.86, "{\\pos(65,1651.2)}"},
        // A right-to-left lower third hugs the right margin, as in the video.
        {StyleKind::lowerThird, 0.86, "{\\an6\\pos(1015,1651.2)}", "שלום"},
        {StyleKind::lowerThird, 0.86, "{\\an6\\pos(1015,1651.2)}", "«مرحبا»"},
        {StyleKind::lowerThird, 0.86, "{\\pos(65,1651.2)}", "2024 Hello שלום"},
        {StyleKind::karaoke, 0.75, "{\\pos(540,1440)}", "שלום"},
    };
    for (auto c : cases) {
        Project p = assProject({line({word(c.text, 1, 2)})});
        p.style = CaptionStyle::preset(c.kind);
        p.style.y = c.y;
        auto f = parseAss(SubtitleWriter::ass(p, {1080, 1920}, inter));
        ASSERT_EQ(f.events.size(), 1u);
        // A match at position 0 means the text begins with the placement block, before the first
        // syllable.
        EXPECT_EQ(f.events[0]["Text"].rfind(c.pos, 0), 0u) << f.events[0]["Text"];
    }
}

TEST(SubtitlesAss, KaraokeSyllablesFollowTheWordTimes) {
    // Syllables run one after another, so a pause needs one of its own: 50 centiseconds between an
    // end at 120 and a start at 170. A word that overlaps its neighbour starts only when that one
    // ends. Six words of a third of a second would end at 198 if each length were rounded to 33;
    // rounding the boundaries instead makes some lengths 34 and ends at 200.
    struct {
        const char* what;
        std::vector<Word> words;
        double trimStart;
        // Each visible word's (start, end) in centiseconds from the trim start.
        std::vector<std::pair<long long, long long>> expected;
    } cases[] = {
        {"back to back", {word("a", 1, 1.5), word("b", 1.5, 2.25)}, 0, {{100, 150}, {150, 225}}},
        {"pauses carried", {word("a", 1, 1.2), word("b", 1.7, 2), word("c", 2.9, 3)}, 0,
         {{100, 120}, {170, 200}, {290, 300}}},
        {"from the trim start", {word("a", 3, 4), word("b", 4.5, 5)}, 3.5, {{0, 50}, {100, 150}}},
        {"emoji word's time becomes a pause", {word("so", 0, 1), word("🔥", 1, 2), word("good", 2, 3)}, 0,
         {{0, 100}, {200, 300}}},
        {"overlapping words wait their turn", {word("a", 1, 2), word("b", 1.5, 2.5)}, 0, {{100, 200}, {200, 250}}},
        {"no drift over many short words",
         {word("w", 0, 1.0 / 3), word("w", 1.0 / 3, 2.0 / 3), word("w", 2.0 / 3, 1), word("w", 1, 4.0 / 3),
          word("w", 4.0 / 3, 5.0 / 3), word("w", 5.0 / 3, 2)},
         0, {{0, 33}, {33, 67}, {67, 100}, {100, 133}, {133, 167}, {167, 200}}},
    };
    for (const auto& c : cases) {
        auto f = parseAss(SubtitleWriter::ass(assProject({line(c.words)}, c.trimStart), {1080, 1920}, inter));
        ASSERT_EQ(f.events.size(), 1u) << c.what;
        // The event starts with its first visible word, so a lead-in before that word shows up
        // here and not as a pause.
        long long start = assCentiseconds(f.events[0]["Start"]);
        EXPECT_EQ(start, c.expected.front().first) << c.what;
        EXPECT_EQ(assCentiseconds(f.events[0]["End"]), c.expected.back().second) << c.what;
        auto s = syllables(f.events[0]["Text"]);
        ASSERT_EQ(s.times.size(), c.expected.size()) << c.what << ": " << f.events[0]["Text"];
        for (std::size_t k = 0; k < s.times.size(); ++k)
            EXPECT_EQ(std::pair(s.times[k].first + start, s.times[k].second + start), c.expected[k])
                << c.what << ", word " << k;
    }
    // Events are sorted by start like the other formats, and the hour is written without padding:
    // 3725.5 seconds is 1:02:05.50. The trim end of 4000 keeps that word inside.
    auto f = parseAss(SubtitleWriter::ass(
        assProject({line({word("b", 5, 6)}), line({word("a", 3725.5, 3726)}), line({word("a", 1, 2)})}, 0, 4000),
        {1080, 1920}, inter));
    ASSERT_EQ(f.events.size(), 3u);
    EXPECT_EQ(f.events[0]["Start"], "0:00:01.00");
    EXPECT_EQ(f.events[1]["Start"], "0:00:05.00");
    EXPECT_EQ(f.events[2]["Start"], "1:02:05.50");
    EXPECT_EQ(f.events[2]["End"], "1:02:06.00");
}

TEST(SubtitlesAss, UserTextNeverBecomesMarkup) {
    // The words hold a complete override tag, a typed \N, a backslash at the end of a word, where
    // it could join with what follows, unmatched braces and a real line break.
    std::vector<Word> words{word("{\\i1}open", 0, 1), word("a\\Nb", 1, 2), word("back\\", 2, 3),
                            word("x}y{", 3, 4), word("two\nrows", 4, 5)};
    auto f = parseAss(SubtitleWriter::ass(assProject({line(words)}), {1080, 1920}, inter));
    ASSERT_EQ(f.events.size(), 1u);
    auto s = syllables(f.events[0]["Text"]);
    EXPECT_EQ(withoutWordJoiners(s.text), "{\\i1}open a\\Nb back\\ x}y{ two\nrows");
    // Five words must give five timed syllables; a brace from the text read as markup would
    // swallow part of the event and change that number.
    EXPECT_EQ(s.times.size(), 5u);
    for (const auto& tag : s.tags)
        EXPECT_TRUE(tag.rfind("pos(", 0) == 0 || tag.rfind("k", 0) == 0) << "unexpected tag " << tag;
}

TEST(SubtitlesAss, EmphasisAndCaseFollowTheStyle) {
    // Upper case turns "ß" into "SS", so the text gets longer and a conversion character by
    // character would not do.
    Project p = assProject({line({word("straße", 0, 1), word("big", 1, 2, true), word("end", 2, 3)})});
    p.style = CaptionStyle::preset(StyleKind::bigWord);
    p.style.uppercase = true;
    p.style.highlight = {1, 0, 0, 1};
    p.style.text = {1, 1, 1, 0.5};
    auto f = parseAss(SubtitleWriter::ass(p, {1080, 1920}, inter));
    ASSERT_EQ(f.events.size(), 1u);
    auto s = syllables(f.events[0]["Text"]);
    EXPECT_EQ(s.text, "STRASSE BIG END");
    EXPECT_NE(f.events[0]["Text"].find("{\\kf100\\2c&H0000FF&\\2a&H00&\\fscx122\\fscy122}BIG"), std::string::npos)
        << "an emphasised word is in the highlight before it is spoken too, and bigger";
    // Override tags last until they are changed, so the word after the emphasised one has to set
    // the colour, its alpha and the scale back.
    EXPECT_NE(f.events[0]["Text"].find("{\\kf100\\2c&HFFFFFF&\\2a&H7F&\\fscx100\\fscy100}END"), std::string::npos);
    p.style.uppercase = false;
    EXPECT_EQ(syllables(parseAss(SubtitleWriter::ass(p, {1080, 1920}, inter)).events[0]["Text"]).text,
              "straße big end");
}

TEST(SubtitlesAss, NumbersIgnoreTheUsersLocale) {
    Project p = assProject({line({word("hi", 1.234, 2.5)})});
    p.style.y = 0.333;
    const std::string plain = SubtitleWriter::ass(p, {1080, 1920}, inter);
    // Makes sure the script contains a number with a decimal point at all; otherwise the
    // comparison of the two locales would prove nothing.
    ASSERT_NE(plain.find("98.01"), std::string::npos);
    std::locale german;
    // The locale constructor throws when the system doesn't have the name, and the test is then
    // skipped. German writes a decimal comma, which in ASS would also split a field in two.
    try {
        german = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no German locale installed";
    }
    // Sets the C library's locale too, which printf-style formatting reads.
    auto old = std::locale::global(german);
    const std::string written = SubtitleWriter::ass(p, {1080, 1920}, inter);
    // Put back before the check, so that a failed expectation does not leave the German locale set
    // for later tests.
    std::locale::global(old);
    EXPECT_EQ(written, plain);
}

TEST(ExportDoc, WritesTextOrACopyReplacingTheTarget) {
    fs::path dir = fs::temp_directory_path() / ("orv-exportdoc-" + Uuid::random().text());
    fs::create_directories(dir);
    auto target = dir / "out.srt";
    {
        // Longer than the new text, so bytes left over from the old file would show up in the
        // comparison.
        std::ofstream(target) << "old contents that are longer";
    }
    ExportDoc{std::nullopt, std::string("1\nhi\n")}.write(target);
    EXPECT_EQ(slurp(target), "1\nhi\n");
    // With neither a source file nor a text, the result is an empty file. Its size is checked
    // because file_size throws if the file is missing, where slurp would just return an empty
    // string.
    ExportDoc{}.write(dir / "empty.vtt");
    EXPECT_EQ(fs::file_size(dir / "empty.vtt"), 0u);

    std::string big(300000, 'v');
    {
        std::ofstream(dir / "video.mp4", std::ios::binary) << big;
    }
    ExportDoc{dir / "video.mp4", std::nullopt}.write(dir / "copy.mp4");
    EXPECT_EQ(slurp(dir / "copy.mp4"), big);

    // The source does not exist, so the write has to fail without touching the target. The extra
    // parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_THROW((ExportDoc{dir / "missing.mp4", std::nullopt}.write(target)), fs::filesystem_error);
    EXPECT_EQ(slurp(target), "1\nhi\n") << "a failed save leaves the old file";
    // A missing parent directory is reported as an error and not created.
    EXPECT_THROW((ExportDoc{std::nullopt, "x"}.write(dir / "no" / "such" / "dir.srt")), fs::filesystem_error);
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
    // The four are out.srt, empty.vtt, video.mp4 and copy.mp4; a temporary file left by one of the
    // writes would raise the count.
    EXPECT_EQ(files, 4) << "no temporary files left behind";
    fs::remove_all(dir);
}

// Saving an exported video: on the same disk it gets a second name at once
// (readable by others, the export kept); on another disk it is copied piece
// by piece with progress, and a stop or a full disk leaves the chosen file
// as it was and no temporary file behind.
TEST(ExportDoc, AVideoIsLinkedOnTheSameDiskAndCopiedToAnotherWithProgress) {
    const fs::path dir = fs::temp_directory_path() / ("orv-savevideo-" + Uuid::random().text());
    struct RemovedLast {  // after the disk below is unmounted
        fs::path dir;
        // Runs also when an assertion or a skip returns early. The error code overload keeps a
        // failed removal from throwing inside a destructor.
        ~RemovedLast() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removed{dir};
    fs::create_directories(dir / "other");
    const fs::path video = dir / "export.mp4";
    std::string bytes(std::size_t{70} << 20, '\0');
    std::mt19937 random(7);
    // Changes one byte in every 4096 of the zeros, so a piece that is lost, repeated or misplaced
    // makes the copy differ.
    for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(random());
    {
        std::ofstream(video, std::ios::binary) << bytes;
    }
    // The export starts out readable by its owner alone, so the 0644 found below must have been
    // set by the save. Both names share one inode, so the mode changes for the export too.
    fs::permissions(video, fs::perms::owner_read | fs::perms::owner_write);

    ExportDoc{video, std::nullopt}.write(dir / "saved.mp4");
    struct stat a {}, b {};
    ASSERT_EQ(::stat(video.c_str(), &a), 0);
    ASSERT_EQ(::stat((dir / "saved.mp4").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino) << "same disk: no bytes copied";
    EXPECT_EQ(b.st_mode & 0777, 0644u);

    // The mounted disk is a file system of its own, where a hard link to the export is impossible.
    // Its 96 MB hold one 70 MB copy, but not a copy beside the 40 MB filler used further down.
    orvana::testing::TinyDisk disk(dir / "other", std::size_t{96} << 20);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path copy = dir / "other" / "saved.mp4";
    {
        std::ofstream(copy) << "older";
    }
    std::vector<std::uint64_t> seen;
    ExportDoc{video, std::nullopt}.write(copy, {}, [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, bytes.size());
        seen.push_back(done);
    });
    EXPECT_EQ(slurp(copy), bytes);
    ASSERT_GE(seen.size(), 3u) << "a copy of 70 MB reports in pieces";
    // Progress never goes back, and the last report equals the full size, so a progress bar driven
    // by it ends complete.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), bytes.size());

    auto onlyTheCopy = [&] {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir / "other")) names.push_back(e.path().filename().string());
        return names == std::vector<std::string>{"saved.mp4"};
    };
    std::stop_source stop;
    {
        // Truncates the large copy back to a few bytes, which frees its space and gives the
        // cancelled save an old file to preserve.
        std::ofstream(copy) << "older";
    }
    // The stop is requested from inside the first progress report, so it arrives once the copy is
    // under way and not before it begins.
    EXPECT_THROW((ExportDoc{video, std::nullopt}.write(copy, stop.get_token(),
                                                       [&](std::uint64_t, std::uint64_t) { stop.request_stop(); })),
                 Cancelled);
    EXPECT_EQ(slurp(copy), "older");
    EXPECT_TRUE(onlyTheCopy());

    // Leaves about 56 MB free, too little for 70, so the disk fills up in the middle of the copy.
    std::ofstream(dir / "other" / "filler", std::ios::binary) << std::string(std::size_t{40} << 20, 'f');
    // A plain try block instead of EXPECT_THROW, because the error code has to be checked as well
    // as the type.
    try {
        ExportDoc{video, std::nullopt}.write(copy);
        ADD_FAILURE() << "a full disk took the copy";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code().value(), ENOSPC);
    }
    // The filler has to go before the listing, which accepts the saved file as the only entry.
    fs::remove(dir / "other" / "filler");
    EXPECT_EQ(slurp(copy), "older");
    EXPECT_TRUE(onlyTheCopy());
}
