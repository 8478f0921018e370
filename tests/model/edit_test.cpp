/*
 * Checks the edits a user makes to caption lines: retyping, splitting, merging, shifting in time
 * and marking words for emphasis. Each CaptionBuilder call returns a new result and leaves its
 * input alone, so the tests compare what comes back with the lines they started from. A line or
 * word index that does not exist gives the lines back unchanged. Ids show what survives an edit,
 * since a line that is kept or extended holds on to its own. The last test covers
 * CaptionTimeline::index, which picks the line to show at a given moment.
 */
#include "model/builder.h"
#include "support/words.h"

#include <gtest/gtest.h>

using namespace orvana;
using orvana::testing::word;

namespace {

// Every call makes a new random id, so two lines with the same words still compare as different.
CaptionLine line(std::vector<Word> words) { return CaptionLine{Uuid::random(), std::move(words)}; }

std::vector<std::string> texts(const CaptionLine& l) {
    std::vector<std::string> out;
    for (const auto& w : l.words) out.push_back(w.text);
    return out;
}

}  // namespace

TEST(Edit, SameWordCountKeepsIdsTimesAndEmphasis) {
    auto l = line({word("one", 1, 2), word("two", 2, 3, true), word("three", 3, 4)});
    // Any run of spaces or tabs separates words, and blanks at the ends make no empty words. Three
    // words replace three, so they are matched by position and only the text changes.
    auto e = CaptionBuilder::edit(l, "  uno\tdos tres ");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, l.id);
    EXPECT_EQ(texts(*e), (std::vector<std::string>{"uno", "dos", "tres"}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e->words[i].id, l.words[i].id);
        EXPECT_EQ(e->words[i].start, l.words[i].start);
        EXPECT_EQ(e->words[i].emphasis, l.words[i].emphasis);
    }
    // Text with no words in it gives no result, so the caller can tell this from an edit that
    // worked.
    EXPECT_FALSE(CaptionBuilder::edit(l, " \n\t "));
}

TEST(Edit, OtherWordCountRetimesAndKeepsEmphasisByText) {
    auto l = line({word("big", 1, 2, true), word("day", 2, 3), word("out", 2.5, 4)});
    // Three words become four, so the old words can no longer be matched by position. Only the
    // span of the line is kept, from the first start at 1 to the last end at 4, and the new words
    // share it.
    auto e = CaptionBuilder::edit(l, "what a big Day");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, l.id);
    ASSERT_EQ(e->words.size(), 4u);
    EXPECT_EQ(e->words.front().start, 1);
    EXPECT_DOUBLE_EQ(e->words.back().end, 4);
    // Every word gets a new id, even "big", whose text did not change.
    for (const auto& w : e->words)
        for (const auto& old : l.words) EXPECT_NE(w.id, old.id);
    EXPECT_TRUE(e->words[2].emphasis) << "moved, unchanged text keeps its mark";
    EXPECT_FALSE(e->words[3].emphasis) << "Day is not day";
    // Fewer words take the same path: the mark is found again by exact text.
    auto fewer = CaptionBuilder::edit(l, "big");
    EXPECT_TRUE(fewer->words[0].emphasis);
}

TEST(Split, CutsAfterAWordOnlyWhenBothHalvesKeepWords) {
    std::vector<CaptionLine> lines{line({word("a", 0, 1), word("b", 1, 2)}), line({word("c", 3, 4)})};
    // The arguments are the line and the word after which to cut. The first half keeps the line's
    // id and the second gets a new one, since two lines must not share an id.
    auto out = CaptionBuilder::split(lines, 0, 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, lines[0].id);
    EXPECT_EQ(texts(out[0]), std::vector<std::string>{"a"});
    EXPECT_EQ(texts(out[1]), std::vector<std::string>{"b"});
    EXPECT_NE(out[1].id, lines[0].id);
    EXPECT_EQ(out[2], lines[1]);
    for (auto [l, w] : {std::pair{0, 1}, {0, 5}, {0, -1}, {-1, 0}, {2, 0}, {1, 0}})
        EXPECT_EQ(CaptionBuilder::split(lines, l, w), lines) << l << "," << w;
}

TEST(Merge, JoinsWithTheNextLine) {
    // The first line is later in time on purpose. Merging follows the order in the list, so the
    // words end up as "b" at 5 and "a" at 1.
    std::vector<CaptionLine> lines{line({word("b", 5, 6)}), line({word("a", 1, 2)})};
    auto out = CaptionBuilder::merge(lines, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, lines[0].id);
    EXPECT_EQ(texts(out[0]), (std::vector<std::string>{"b", "a"})) << "not re-sorted";
    EXPECT_EQ(CaptionBuilder::merge(lines, 1), lines);
    EXPECT_EQ(CaptionBuilder::merge(lines, -1), lines);
}

TEST(Shift, HoldsWordsInsideTheVideo) {
    std::vector<CaptionLine> lines{line({word("a", 2, 3)}), line({word("b", 4, 9)})};
    struct Case {
        double by;
        // Without a value every line moves; with one, only the line at that index.
        std::optional<int> only;
        // limit is the latest time a word may end. The lines run from 2 to 9, so with a limit of
        // 10 a shift of 5 becomes 1, and a shift of -5 becomes -2. The shortened shift applies to
        // all the lines, which keeps the gaps between them. When the limit is 8 the room left is
        // negative, and it must count as none and not pull the lines back.
        double limit, firstStart, secondStart;
    } cases[] = {
        {-5, std::nullopt, 20, 0, 2},    // held at 0
        {5, std::nullopt, 10, 3, 5},     // held at the limit
        {0.5, 1, 20, 2, 4.5},            // one line only
        {5, std::nullopt, 8, 2, 4},      // already past the limit: positive does nothing
        {-1, std::nullopt, 8, 1, 3},     // ...negative is applied
        {0, std::nullopt, 20, 2, 4},
        {1, 7, 20, 2, 4},                // no such line
        {std::numeric_limits<double>::infinity(), std::nullopt, 20, 2, 4},
    };
    for (const auto& c : cases) {
        auto out = CaptionBuilder::shift(lines, c.by, c.only, c.limit);
        EXPECT_DOUBLE_EQ(out[0].words[0].start, c.firstStart) << c.by;
        EXPECT_DOUBLE_EQ(out[1].words[0].start, c.secondStart) << c.by;
    }
    EXPECT_TRUE(CaptionBuilder::shift({}, 1, std::nullopt, 10).empty());
}

TEST(Shift, ResortsLinesAfterMovingOnePastItsNeighbour) {
    std::vector<CaptionLine> lines{line({word("a", 1, 2)}), line({word("b", 3, 4)}), line({word("c", 3, 3.5)})};
    // "a" moves from 1–2 to 5–6, past both neighbours. "b" and "c" both start at 3 and "c" ends
    // first, so the sort must be stable and must not settle ties by the end.
    auto out = CaptionBuilder::shift(lines, 4, 0, 20);
    EXPECT_EQ(texts(out[0])[0], "b");
    EXPECT_EQ(texts(out[1])[0], "c") << "equal starts keep their order";
    EXPECT_EQ(texts(out[2])[0], "a");
    EXPECT_EQ(out[2].words[0].start, 5);
}

TEST(Emphasis, ToggleAndAuto) {
    std::vector<CaptionLine> lines{line({word("a", 0, 1), word("b", 1, 2)})};
    // The arguments are line and word. The same call on its own result takes the mark off again.
    auto on = CaptionBuilder::toggleEmphasis(lines, 0, 1);
    EXPECT_TRUE(on[0].words[1].emphasis);
    EXPECT_FALSE(CaptionBuilder::toggleEmphasis(on, 0, 1)[0].words[1].emphasis);
    EXPECT_EQ(CaptionBuilder::toggleEmphasis(lines, 0, 2), lines);
    EXPECT_EQ(CaptionBuilder::toggleEmphasis(lines, 1, 0), lines);

    std::vector<CaptionLine> autoLines{
        line({word("the", 0, 1), word("cat", 1, 2), word("sat", 2, 3)}),
        line({word("garden", 0, 1), word("flower", 1, 2)}),
        line({word("1234567", 0, 1), word("wow!!!", 1, 2), word("yes", 2, 3)}),
        line({word("tiny", 0, 1), word("enormous", 1, 2, true)}),
        line({}),
    };
    // "garden" and "flower" both have six letters, and the earlier one gets the mark. A line that
    // already has an emphasised word is skipped, so "tiny" gains nothing. The line without words
    // has to pass through too.
    auto out = CaptionBuilder::autoEmphasis(autoLines);
    EXPECT_EQ(out[0], autoLines[0]) << "no word has four letters";
    EXPECT_TRUE(out[1].words[0].emphasis);
    EXPECT_FALSE(out[1].words[1].emphasis);
    EXPECT_FALSE(out[2].words[0].emphasis) << "digits are not letters";
    EXPECT_FALSE(out[2].words[1].emphasis) << "wow!!! has three letters";
    EXPECT_EQ(out[3], autoLines[3]) << "the user's choice stays";
    EXPECT_EQ(out[4], autoLines[4]);
}

TEST(Timeline, ShowsTheStartedLineUntilTheNextOrTheHoldEnds) {
    // The hold is 0.4 s. Here the next line starts 0.2 s after the first one ends, so it takes
    // over at 2.2, before the hold runs out at 2.4.
    std::vector<CaptionLine> close{line({word("a", 1, 2)}), line({word("b", 2.2, 3)})};
    // Here the gap is longer than the hold, so "a" shows from 1 up to but not including 2.4, and
    // nothing shows until "b" starts at 3.
    std::vector<CaptionLine> apart{line({word("a", 1, 2)}), line({word("b", 3, 4)})};
    struct Case {
        const std::vector<CaptionLine>* lines;
        double t;
        std::optional<std::size_t> index;
    } cases[] = {
        {&close, 2.1, 0}, {&close, 2.2, 1},          {&apart, 2.39, 0},  {&apart, 2.4, std::nullopt},
        {&apart, 0.5, std::nullopt}, {&apart, 1.0, 0}, {&apart, 4.39, 1}, {&apart, 9, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CaptionTimeline::index(c.t, *c.lines, 0.4), c.index) << c.t;
    EXPECT_EQ(CaptionTimeline::index(1, {}, 0.4), std::nullopt);
    // The result is a position in the list as given, so an empty line still counts. It has no
    // first word to read a start from.
    std::vector<CaptionLine> withEmpty{line({}), line({word("a", 1, 2)})};
    EXPECT_EQ(CaptionTimeline::index(0.1, withEmpty, 0.4), 0u) << "an empty line starts at 0";
}
