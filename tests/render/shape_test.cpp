/*
 * Checks how CaptionPainter turns text into a Shape, with its outline path, width, ascent, descent
 * and count of missing glyphs. Each test makes its own painter, gets a font by name and size from
 * it, and passes that font back to shape().
 */
#include "render/painter.h"
#include "render/shape.h"

#include <gtest/gtest.h>

using namespace orvana;

TEST(Shape, EmptyTextAndSpaces) {
    CaptionPainter painter;
    auto font = painter.font("system-black", 40);
    Shape empty = painter.shape("", *font);
    EXPECT_EQ(empty.width, 0);
    EXPECT_TRUE(empty.path.empty());

    // A space advances the text without drawing, so an empty path does not mean zero width.
    Shape space = painter.shape(" ", *font);
    EXPECT_GT(space.width, 0);
    EXPECT_TRUE(space.path.empty());
    EXPECT_GT(space.ascent, 0);
    EXPECT_GT(space.descent, 0);
}

TEST(Shape, OutlinesSitOnTheBaselineAndScaleWithTheSize) {
    CaptionPainter painter;
    // The tight tolerance rules out widths rounded to whole pixels, which would not double exactly
    // from size 20 to 40.
    Shape small = painter.shape("Hxg", *painter.font("Menlo-Bold", 20));
    Shape big = painter.shape("Hxg", *painter.font("Menlo-Bold", 40));
    EXPECT_NEAR(big.width, 2 * small.width, 1e-9);
    EXPECT_NEAR(big.ascent, 2 * small.ascent, 1e-9);

    Rect ink = big.path.bounds();
    EXPECT_GT(ink.maxY(), 20) << "capital H reaches well above the baseline (y up)";
    EXPECT_LT(ink.minY(), -5) << "g descends below it";
    EXPECT_GE(ink.minX(), 0);
    EXPECT_LE(ink.maxX(), big.width);
    EXPECT_LE(ink.maxY(), big.ascent + 1);
}

TEST(Shape, CharactersTheFontLacksComeFromAFallback) {
    // The Chalkboard look-alike has Latin letters only.
    CaptionPainter painter;
    auto font = painter.font("ChalkboardSE-Bold", 40);
    // The last text writes its accents as separate combining marks, which must find glyphs too.
    for (std::string text : {"Жизнь", "Ωμέγα", "中文", "naïve façade", "e\u0301te\u0301"}) {
        Shape s = painter.shape(text, *font);
        EXPECT_EQ(s.missingGlyphs, 0u) << text;
        EXPECT_FALSE(s.path.empty()) << text;
        EXPECT_GT(s.width, 20) << text;
    }
    EXPECT_GT(painter.shape("\U000F0000", *font).missingGlyphs, 0u) << "private use: no font has it";

    // The line break must not count as a missing glyph either.
    Shape broken = painter.shape("a\nb", *font);
    EXPECT_EQ(broken.missingGlyphs, 0u);
    EXPECT_NEAR(broken.width, painter.shape("ab", *font).width, 1e-9) << "a line break takes no room";
}
