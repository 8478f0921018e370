/*
 * Checks how a RenderScene is built from a Project: which caption lines it keeps, how it moves
 * their times, cleans their words and orders them. Each test fills a project, constructs the scene
 * from it and reads the result, matching lines by id because their positions change.
 */
#include "render/scene.h"

#include <gtest/gtest.h>

using namespace orvana;

namespace {
// Sets no ids, so lines and words keep those they were constructed with; the tests trace them by
// these.
CaptionLine line(std::vector<std::tuple<std::string, double, double>> words) {
    CaptionLine l;
    for (auto& [text, start, end] : words) {
        Word w;
        w.text = text;
        w.start = start;
        w.end = end;
        l.words.push_back(w);
    }
    return l;
}
}  // namespace

// Times become relative to trimStart: 8 to 10.5 turns into -2 to 0.5, so a start may be negative.
// Touching the trim is not overlapping: a line ending at 10 or starting at 20 is dropped, as is
// one without words.
TEST(RenderScene, KeepsLinesThatOverlapTheTrimAndShiftsThem) {
    Project p;
    p.duration = 30;
    p.trimStart = 10;
    p.trimEnd = 20;
    p.fill = FillMode::fit;
    p.style = CaptionStyle::preset(StyleKind::pop);
    auto straddling = line({{"before", 8, 9}, {"after", 9.5, 10.5}});
    auto endingAtTrim = line({{"gone", 5, 10}});
    auto startingAtEnd = line({{"late", 20, 21}});
    auto inside = line({{"in", 12, 13}});
    p.lines = {straddling, endingAtTrim, inside, startingAtEnd, CaptionLine{}};

    RenderScene scene(p);
    ASSERT_EQ(scene.lines.size(), 2u);
    EXPECT_EQ(scene.lines[0].id, straddling.id);
    EXPECT_EQ(scene.lines[0].words.size(), 2u) << "a line overlapping the trim stays whole";
    EXPECT_DOUBLE_EQ(scene.lines[0].start(), -2);
    EXPECT_DOUBLE_EQ(scene.lines[0].end(), 0.5);
    EXPECT_EQ(scene.lines[0].words[0].id, straddling.words[0].id);
    EXPECT_EQ(scene.lines[1].id, inside.id);
    EXPECT_EQ(scene.style, p.style);
    EXPECT_EQ(scene.fill, FillMode::fit);
    EXPECT_EQ(scene.background, (RGBA{0, 0, 0, 1}));
}

// Trimming must take the no-break space as well as tabs and blanks. Dropping a word moves later
// ones up, so "straße!" is at index 1, and emphasis stays with its own word.
TEST(RenderScene, CleansWordTexts) {
    Project p;
    p.duration = p.trimEnd = 10;
    auto emojiOnly = line({{"🎉", 1, 2}});
    auto mixed = line({{" \thello\u00A0 ", 3, 4}, {"👍", 4, 5}, {"straße!", 5, 6}});
    mixed.words[0].emphasis = true;
    p.lines = {emojiOnly, mixed};

    RenderScene plain(p);
    ASSERT_EQ(plain.lines.size(), 1u) << "a line of emoji only is dropped";
    ASSERT_EQ(plain.lines[0].words.size(), 2u) << "a word that was only an emoji is dropped";
    EXPECT_EQ(plain.lines[0].words[0].text, "hello");
    EXPECT_TRUE(plain.lines[0].words[0].emphasis);
    EXPECT_EQ(plain.lines[0].words[1].text, "straße!");

    p.style.uppercase = true;
    EXPECT_EQ(RenderScene(p).lines[0].words[1].text, "STRASSE!") << "full Unicode upper-casing";
}

// The late line is stored first, so keeping the stored order alone would fail.
TEST(RenderScene, SortsByStartKeepingStoredOrderOfTies) {
    Project p;
    p.duration = p.trimEnd = 10;
    auto late = line({{"late", 5, 6}});
    auto tieA = line({{"a", 2, 3}});
    auto tieB = line({{"b", 2, 4}});
    p.lines = {late, tieA, tieB};
    RenderScene scene(p);
    ASSERT_EQ(scene.lines.size(), 3u);
    EXPECT_EQ(scene.lines[0].id, tieA.id);
    EXPECT_EQ(scene.lines[1].id, tieB.id);
    EXPECT_EQ(scene.lines[2].id, late.id);
}
