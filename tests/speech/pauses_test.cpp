/*
 * Runs the pause finder on made-up loudness levels and word times and compares the stretches it
 * proposes to cut with ones worked out by hand. Further tests join pauses and filler words into
 * one list of cuts, take levels from a generated video with a regular beep, and sort recogniser
 * tokens into fillers and the rest. Times are in seconds and levels in dB, one level for each 10
 * ms.
 */
#include "speech/pauses.h"

#include "fixtures/videos.h"
#include "model/error.h"
#include "speech/readable.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvana {
namespace {

using testing::word;

// Levels from stretches of {seconds, dB}, 10 ms a frame, from 0.
PauseFinder::Levels sound(std::initializer_list<std::pair<double, double>> stretches) {
    PauseFinder::Levels l;
    for (auto [seconds, db] : stretches)
        for (long k = std::lround(seconds * 100); k > 0; --k) l.db.push_back(db);
    return l;
}

// One row of the table: the sound, the words timed on it, the trim to search within, and the
// expected cuts as {start, end}.
struct Layout {
    const char* name;
    PauseFinder::Levels levels;
    std::vector<Word> words;
    double trimStart, trimEnd;
    std::vector<std::pair<double, double>> cuts;
};

TEST(PauseFinder, FindsPausesInLayoutsOfSoundAndWords) {
    const double speech = 60, silence = 5;
    // Cuts stay 0.15 s clear of sound and words: quiet from 1 to 2 gives 1.15 to 1.85. An edge at
    // the trim's end gets no margin, so quiet from 0 to 1 before a word gives 0 to 0.85. Where
    // sound runs past a word's timed end, the sound counts: it stops at 1.3, so the cut starts at
    // 1.45. No fixed threshold can satisfy the table, as 48 dB is quiet in the noisy room while 42
    // dB is a breath to keep beside silence at 5 dB.
    Layout layouts[] = {
        {"a quiet second between words",
         sound({{1, speech}, {1, silence}, {1, speech}}),
         {word("one", 0, 1), word("two", 2, 3)}, 0, 3, {{1.15, 1.85}}},
        {"a quiet half second is no pause",
         sound({{1, speech}, {0.5, silence}, {1, speech}}),
         {word("one", 0, 1), word("two", 1.5, 2.5)}, 0, 2.5, {}},
        {"a laugh the recogniser did not name is kept",
         sound({{1, speech}, {1, speech - 3}, {1, speech}}),
         {word("one", 0, 1), word("two", 2, 3)}, 0, 3, {}},
        {"a noisy room still has pauses",
         sound({{1, speech}, {1, 48}, {1, speech}}),
         {word("one", 0, 1), word("two", 2, 3)}, 0, 3, {{1.15, 1.85}}},
        {"a breath into the next word is kept",
         sound({{1, speech}, {0.8, silence}, {0.2, 42}, {1, speech}}),
         {word("one", 0, 1), word("two", 2, 3)}, 0, 3, {{1.15, 1.65}}},
        {"a word ending the recogniser timed short is not clipped",
         sound({{1.3, speech}, {0.9, silence}, {0.8, speech}}),
         {word("one", 0, 1), word("two", 2.2, 3)}, 0, 3, {{1.45, 2.05}}},
        {"quiet at the trim's ends is cut right to them",
         sound({{1, silence}, {1, speech}, {1, silence}}),
         {word("middle", 1, 2)}, 0, 3, {{0, 0.85}, {2.15, 3}}},
        {"without words the sound decides",
         sound({{1, speech}, {1.5, silence}, {0.7, speech}, {0.4, silence}, {1, speech}}),
         {}, 0, 4.6, {{1.15, 2.35}}},
        {"only the trim is looked at",
         sound({{1, speech}, {2, silence}, {1, speech}}),
         {word("one", 0, 1), word("two", 3, 4)}, 2, 4, {{2, 2.85}}},
        {"a filler is sound: pauses lie around it",
         sound({{1, speech}, {1, silence}, {0.3, speech}, {1, silence}, {1, speech}}),
         {word("one", 0, 1), word("um", 2, 2.3), word("two", 3.3, 4.3)}, 0, 4.3, {{1.15, 1.85}, {2.45, 3.15}}},
    };
    for (const auto& l : layouts) {
        const auto found = PauseFinder::find(l.levels, l.words, l.trimStart, l.trimEnd);
        // Stops at a wrong count, since the loop below indexes both lists together.
        ASSERT_EQ(found.size(), l.cuts.size()) << l.name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Just over one 10 ms frame of leeway.
            EXPECT_NEAR(found[i].start, l.cuts[i].first, 0.011) << l.name << " #" << i;
            EXPECT_NEAR(found[i].end, l.cuts[i].second, 0.011) << l.name << " #" << i;
            EXPECT_EQ(found[i].kind, CutKind::pause) << l.name;
            // Whatever the levels say, no cut may overlap a word. The comparisons are strict, so
            // touching one is allowed.
            for (const Word& w : l.words)
                EXPECT_FALSE(found[i].start < w.end && w.start < found[i].end) << l.name << ": cuts " << w.text;
        }
    }
}

TEST(PauseFinder, SettingsChangeWhatCounts) {
    const auto levels = sound({{1, 60}, {1, 5}, {1, 60}});
    const std::vector<Word> words{word("one", 0, 1), word("two", 2, 3)};
    // The quiet lasts 1 s, less than the 1.2 s asked for.
    EXPECT_TRUE(PauseFinder::find(levels, words, 0, 3, {.longerThan = 1.2}).empty());
    // With margins of 0.3 s only 1.3 to 1.7 is left, 0.4 s and so under the 0.6 s limit, yet it is
    // found: the length is judged before the margins come off.
    const auto wide = PauseFinder::find(levels, words, 0, 3, {.longerThan = 0.6, .margin = 0.3});
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_NEAR(wide[0].start, 1.3, 1e-9);
    EXPECT_TRUE(PauseFinder::find(levels, words, 0, 3, {.longerThan = 0}).empty()) << "no length: nothing";
}

TEST(PauseFinder, CutsFromPausesAndFillersLeaveNoSlivers) {
    auto um = word("um", 2.0, 2.3);
    // The filler is handed over separately and is not among the words to keep, otherwise its own
    // cut would run through a kept word.
    um.filler = true;
    const std::vector<Word> words{word("one", 0.3, 1), word("a", 2.32, 2.34), word("two", 3, 4)};
    // The pieces left between these cuts are 0.05 s long at the start, before the filler and at
    // the end, and 0.06 s from 2.3 to 2.36. The empty ones are swallowed. The last one holds "a"
    // at 2.32 to 2.34, so the next cut's start moves from 2.36 to 2.4 instead.
    const auto cuts = Cuts::assemble(
        {{0.05, 0.25, CutKind::pause}, {1.15, 1.95, CutKind::pause}, {2.36, 2.85, CutKind::pause},
         {4.15, 4.95, CutKind::pause}},
        {um}, words, 0, 5);
    const std::vector<Cut> expected{
        {0, 0.25, CutKind::pause},     // the sliver before it held no word
        {1.15, 2.3, CutKind::pause},   // joined over the sliver before the filler
        {2.4, 2.85, CutKind::pause},   // the sliver holds "a": it is made 0.1 s long
        {4.15, 5, CutKind::pause},     // the trim's end
    };
    ASSERT_EQ(cuts.size(), expected.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        EXPECT_NEAR(cuts[i].start, expected[i].start, 1e-9) << i;
        EXPECT_NEAR(cuts[i].end, expected[i].end, 1e-9) << i;
        EXPECT_EQ(cuts[i].kind, expected[i].kind) << i;
    }
    // A filler on its own is cut at exactly its word's times, with no margin, and keeps its own
    // kind.
    const auto fillerOnly = Cuts::assemble({}, {um}, words, 0, 5);
    EXPECT_EQ(fillerOnly, (std::vector<Cut>{{2.0, 2.3, CutKind::filler}}));
}

TEST(PauseFinder, ReadsTheLevelsOfARealVideo) {
    // A beep of 0.5 s every 2 s: 1.5 s quiet after each.
    const auto video = testing::video({.seconds = 6, .audioFilter = "volume=enable='gte(mod(t,2),0.5)':volume=0"});
    const auto levels = PauseFinder::levels(video, 0, 6);
    EXPECT_NEAR(levels.start, 0, 0.05);
    // No words are given, so the sound alone decides.
    const auto found = PauseFinder::find(levels, {}, 0, 6);
    ASSERT_EQ(found.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Beep i ends at 2i + 0.5 and the next starts at 2i + 2; less 0.15 s on each side that is
        // 2i + 0.65 to 2i + 1.85. The last quiet runs to the trim's end at 6 and keeps no margin
        // there.
        EXPECT_NEAR(found[i].start, 2 * i + 0.65, 0.04) << i;
        EXPECT_NEAR(found[i].end, i < 2 ? 2 * i + 1.85 : 6, 0.04) << i;
    }
    // A video without sound is an error, not an empty set of levels.
    EXPECT_THROW((void)PauseFinder::levels(testing::video({.seconds = 1, .audio = false}), 0, 1), CaptionError);
}

TEST(FillerWord, RecogniserFillerTokensBecomeMarkedWords) {
    // The plus signs, the capitals and a variant number such as "(2)" do not matter, but the whole
    // word has to match: "umbrella" is no "um". Noise, breath and silence tokens give nothing.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"++UM++", "um"},   {"++UH++", "uh"},     {"++HMM++", "hmm"}, {"uh", "uh"}, {"um(2)", "um"},
        {"++NOISE++", std::nullopt}, {"[NOISE]", std::nullopt}, {"<sil>", std::nullopt}, {"umbrella", std::nullopt},
        {"++BREATH++", std::nullopt}, {"hello", std::nullopt},
    };
    for (const auto& [token, filler] : cases) EXPECT_EQ(SpeechText::fillerWord(token), filler) << token;
}

}  // namespace
}  // namespace orvana
