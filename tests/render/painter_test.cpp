/*
 * Tests captions at two levels: first the numbers CaptionAnimation gives for a word at a moment,
 * then the pixels CaptionPainter leaves on a canvas. The pixel tests build a scene, draw it at a
 * chosen time on a fresh Canvas, and look for ink by colour or by difference from the background.
 * Where a position matters, they ask the same painter for the line's layout and sample relative to
 * its rectangles and font size. Times are chosen from the words' start and end, and from the 0.4 s
 * a line stays after its last word, so a change to those timings moves many expectations here.
 */
#include "render/painter.h"
#include "model/speakers.h"

#include "pixels.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvana;
using orvana::testing::word;
using orvana::testing::Canvas;
using orvana::testing::Ink;
using orvana::testing::near;
using orvana::testing::over;

namespace {

// Builds a scene with one preset style for the whole scene and a fresh random id per line. The
// words are moved out of the argument, which is taken by value, so callers may pass temporaries or
// lists of their own.
RenderScene sceneOf(StyleKind kind, std::vector<std::vector<Word>> lines) {
    RenderScene scene;
    scene.style = CaptionStyle::preset(kind);
    for (auto& words : lines) scene.lines.push_back(CaptionLine{Uuid::random(), std::move(words)});
    return scene;
}

// The line on screen laid out as the painter lays it out.
LineLayout layoutOf(CaptionPainter& painter, const RenderScene& scene, Size canvas, std::size_t line = 0) {
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. A failed
    // layout is reported and replaced by an empty one, which callers using at() then turn into an
    // exception instead of a read past the end.
    auto l = painter.layout(scene.lines[line].words, scene.style, canvas);
    EXPECT_TRUE(l);
    return l.value_or(LineLayout{});
}

}  // namespace

// ---- animation values ----

TEST(CaptionAnimation, PopGrowsPastFullSizeAndSettles) {
    // The word starts at 2 and its growth lasts 0.18 s, with the peak after 60 % of that, at 0.108
    // s. At 2.03 a sixth of the time has passed, which is 0.2778 of the way to the peak, so the
    // scale is 0.6 + 0.52 × 0.2778 = 0.7444. From the peak of 1.12 it falls back to 1 at 2.18.
    Word w = word("pop", 2, 3);
    struct {
        double time, alpha, scale;
    } cases[] = {
        {1.9, 0, 1},
        {2.0, 0, 0.6},
        {2.03, 0.5, 0.6 + 0.52 * (1.0 / 6 / 0.6)},
        {2.108, 1, 1.12},
        {2.18, 1, 1},
        {5.0, 1, 1},
    };
    for (const auto& c : cases) {
        auto s = CaptionAnimation::state(StyleKind::pop, w, 2, c.time);
        EXPECT_NEAR(s.alpha, c.alpha, 1e-9) << c.time;
        // At zero opacity the scale has no visible effect, so it is not held to a value.
        if (c.alpha > 0) {
            EXPECT_NEAR(s.scale, c.scale, 1e-9) << c.time;
        }
    }
    EXPECT_NEAR(CaptionAnimation::state(StyleKind::pop, w, 2, 2.03).scale, 0.7444, 1e-4);
    // At time 0 this word is already one second old, so its pop must be over and not replayed at
    // the start of the video.
    auto early = CaptionAnimation::state(StyleKind::pop, word("early", -1, 0.5), -1, 0);
    EXPECT_EQ(early.alpha, 1) << "a word that began before the trim counts as started";
    EXPECT_EQ(early.scale, 1);
}

TEST(CaptionAnimation, BigWordBouncesOnlyTheSpokenWord) {
    Word w = word("big", 0, 1);
    // The bounce peaks at 1.15 after 0.09 s and rests at 1.06 from 0.18 s while the word is
    // spoken. The end is exclusive: at exactly 1.0 the word is back to its plain size, as it is
    // before its start.
    struct {
        double time, scale;
    } cases[] = {{0.09, 1.15}, {0.18, 1.06}, {0.9, 1.06}, {1.0, 1}, {-0.1, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(CaptionAnimation::state(StyleKind::bigWord, w, 0, c.time).scale, c.scale, 1e-9) << c.time;

    // Emphasis colours a word but does not make it bounce. This one is spoken from 5 to 6, so at
    // 0.5 it keeps scale 1 and is highlighted all the same. Its larger resting size comes from the
    // layout, not from the animation.
    Word emphasised = word("BIG", 5, 6, true);
    auto s = CaptionAnimation::state(StyleKind::bigWord, emphasised, 0, 0.5);
    EXPECT_EQ(s.scale, 1);
    EXPECT_TRUE(CaptionAnimation::highlighted(StyleKind::bigWord, emphasised, s));
}

TEST(CaptionAnimation, KaraokeHighlightsEverySpokenWord) {
    // One moment, 1.5, is looked at for a finished, a current and two future words. Growth to 1.08
    // belongs to the current word alone, while the highlight also covers the finished word and a
    // future one that is emphasised.
    struct {
        Word w;
        double time;
        bool highlighted;
        double scale;
    } cases[] = {
        {word("done", 0, 1), 1.5, true, 1},
        {word("now", 1, 2), 1.5, true, 1.08},
        {word("later", 2, 3), 1.5, false, 1},
        {word("LATER", 2, 3, true), 1.5, true, 1},
    };
    for (const auto& c : cases) {
        auto s = CaptionAnimation::state(StyleKind::karaoke, c.w, 0, c.time);
        EXPECT_EQ(CaptionAnimation::highlighted(StyleKind::karaoke, c.w, s), c.highlighted) << c.w.text;
        EXPECT_EQ(s.scale, c.scale) << c.w.text;
    }
    // Elsewhere a finished word goes back to the text colour.
    auto done = word("done", 0, 1);
    EXPECT_FALSE(CaptionAnimation::highlighted(StyleKind::pop, done, CaptionAnimation::state(StyleKind::pop, done, 0, 1.5)));
}

TEST(CaptionAnimation, PeakScaleIsTheMostAWordEverGrows) {
    // The frame keeps room for peakScale(); a word growing past it would be cut.
    for (StyleKind kind : allStyleKinds) {
        for (bool emphasis : {false, true}) {
            Word w = word("word", 1, 2, emphasis);
            double most = 0;
            // The sweep runs from before the word to well after it. A sample lies at most 0.25 ms
            // from any peak; pop rises by 0.52 in 0.108 s, so the sweep can miss its peak by about
            // 0.0012, which is inside the 0.005 allowed below.
            for (double t = 0.5; t < 3; t += 0.0005) most = std::max(most, CaptionAnimation::state(kind, w, 1, t).scale);
            EXPECT_LE(most, CaptionAnimation::peakScale(kind) + 1e-9) << rawText(kind);
            // An emphasised word has to stay within the limit but need not reach it. The lower
            // bound for plain words keeps peakScale from being set needlessly high, which would
            // shrink wide words more than required.
            if (!emphasis) {
                EXPECT_NEAR(most, CaptionAnimation::peakScale(kind), 0.005) << rawText(kind) << " reaches it";
            }
        }
    }
}

TEST(CaptionAnimation, TypewriterTypesOverTheSpokenDuration) {
    Word w = word("hello", 0, 1);
    // The counts fit the spoken share of the word times its five letters, with a half letter
    // counted as a whole one: 0.5 s gives 2.5 and shows 3, while 0.8 s gives 4. After the end the
    // count stays at 5.
    struct {
        double time;
        std::size_t letters;
    } cases[] = {{0.1, 1}, {0.5, 3}, {0.8, 4}, {0.9, 5}, {3, 5}};
    for (const auto& c : cases) {
        auto s = CaptionAnimation::state(StyleKind::typewriter, w, 0, c.time);
        EXPECT_EQ(CaptionAnimation::typedCharacters(s.typed, 5), c.letters) << c.time;
    }
    EXPECT_EQ(CaptionAnimation::state(StyleKind::typewriter, w, 0, 0).typed, 0) << "not drawn at its start";

    // A word without duration has no span to type over. It must still go from nothing at its start
    // to complete a moment later, without a division by zero deciding the result.
    Word instant = word("now", 2, 2);
    EXPECT_EQ(CaptionAnimation::state(StyleKind::typewriter, instant, 2, 2).typed, 0);
    auto typed = CaptionAnimation::state(StyleKind::typewriter, instant, 2, 2.01).typed;
    EXPECT_EQ(CaptionAnimation::typedCharacters(typed, 3), 3u) << "whole 0.01 s later";
}

TEST(CaptionAnimation, LowerThirdFadesInWithItsLine) {
    // The line starts at 1 and the word at 3, so the fade can be seen to follow the line: half
    // opacity at 1.125 and full at 1.25, long before the word is spoken.
    Word w = word("late", 3, 4);
    for (auto [time, alpha] : {std::pair{1.0, 0.0}, {1.125, 0.5}, {1.25, 1.0}, {9.0, 1.0}})
        EXPECT_NEAR(CaptionAnimation::state(StyleKind::lowerThird, w, 1, time).alpha, alpha, 1e-9) << time;
}

// ---- pixels ----

TEST(CaptionPainter, DrawsNothingWithoutACaptionOnScreen) {
    CaptionPainter painter;
    auto scene = sceneOf(StyleKind::boxed, {{word("first", 1, 2)}, {word("second", 3, 4)}});
    // The lines end at 2 and 4, and each stays for 0.4 s: 2.39 below still shows the first line,
    // 2.4 no longer does. At 2.9 the second line has not begun, so the gap is empty.
    for (double time : {0.5, 2.4, 2.9, 4.4, 10.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        Canvas canvas(180, 320);
        painter.draw(canvas.cr(), canvas.size(), scene, time);
        EXPECT_TRUE(canvas.changed().empty()) << "time " << time;
    }
    // At 3.0 the second line has just begun and its box is still fully transparent, so the ink
    // found there comes from the letters.
    for (double time : {1.5, 2.39, 3.0}) {
        Canvas canvas(180, 320);
        painter.draw(canvas.cr(), canvas.size(), scene, time);
        EXPECT_FALSE(canvas.changed().empty()) << "time " << time;
    }
}

TEST(CaptionPainter, PopWordsAppearAtTheirStartAndGrowToFullSize) {
    CaptionPainter painter;
    auto scene = sceneOf(StyleKind::pop, {{word("Wow", 1, 2), word("later", 1.5, 2)}});
    // Without outline and shadow the fill alone shows size and opacity.
    scene.style.outline.a = 0;
    const RGBA hl = scene.style.highlight;
    // Draws the scene on a new canvas and reports its ink, whether the pure highlight colour
    // occurs, and whether the highlight blended half and half with the background occurs. The word
    // being spoken is drawn in the highlight, so these two colours tell its opacity.
    auto measure = [&](double time) {
        Canvas canvas(720, 1280);
        painter.draw(canvas.cr(), canvas.size(), scene, time);
        Ink ink = canvas.changed();
        bool full = !canvas.ink([&](const RGBA& c) { return near(c, hl, 0.02); }).empty();
        bool half = !canvas.ink([&](const RGBA& c) { return near(c, over(hl, 0.5, canvas.background()), 0.02); }).empty();
        return std::tuple{ink, full, half};
    };
    EXPECT_TRUE(std::get<0>(measure(1.0)).empty()) << "invisible at the word's start";

    // At 1.3 the first word has settled, since its pop ended at 1.18, and the second, which starts
    // at 1.5, is not yet drawn. The ink is therefore the first word at full size, the reference
    // for both ratios below.
    auto [settled, settledFull, _] = measure(1.3);
    ASSERT_FALSE(settled.empty());
    EXPECT_TRUE(settledFull);
    auto [early, earlyFull, earlyHalf] = measure(1.03);
    EXPECT_FALSE(earlyFull);
    EXPECT_TRUE(earlyHalf) << "half opacity 0.03 s in";
    // The tolerance of 0.03 leaves room for widths measured in whole pixels; the exact factor is
    // 0.7444.
    EXPECT_NEAR(double(early.width()) / settled.width(), 0.744, 0.03);
    auto [peak, peakFull, peakHalf] = measure(1.108);
    EXPECT_NEAR(double(peak.width()) / settled.width(), 1.12, 0.03);
    EXPECT_TRUE(peakFull) << "fully opaque at its largest";

    auto l = layoutOf(painter, scene, {720, 1280});
    EXPECT_LT(settled.x1, l.wordRects[1].x) << "the next word waits for its own start";
}

TEST(CaptionPainter, PopShadowFallsBelowTheText) {
    CaptionPainter painter;
    auto scene = sceneOf(StyleKind::pop, {{word("Hmm", 0, 0.5)}});
    Canvas canvas(720, 1280);
    // At 0.8 the word has ended but its line is on screen until 0.9. A finished pop word is back
    // in the text colour, which is what the search below relies on.
    painter.draw(canvas.cr(), canvas.size(), scene, 0.8);
    Ink fill = canvas.ink([&](const RGBA& c) { return near(c, scene.style.text, 0.02); });
    ASSERT_FALSE(fill.empty());
    // Mean darkening of the red channel against the background, over the columns of the fill and
    // the rows from y0 up to but not including y1. Averaging makes a faint, soft shadow measurable
    // where single pixels would say little.
    auto darkness = [&](int y0, int y1) {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = fill.x0; x <= fill.x1; ++x, ++n) sum += canvas.background().r - canvas.at(x, y).r;
        return sum / n;
    };
    // The two strips are seven rows high and mirror each other at the same distance from the fill,
    // so a shadow that did not fall downwards would not give the lower one its lead.
    double below = darkness(fill.y1 + 5, fill.y1 + 12), above = darkness(fill.y0 - 12, fill.y0 - 5);
    EXPECT_GT(below, above + 0.02) << "below " << below << " above " << above;
    EXPECT_GT(darkness(fill.y1 + 9, fill.y1 + 12), 0.005) << "a soft shadow reaches past the outline";
}

TEST(CaptionPainter, WordsCutByTheClipLookTheSame) {
    // Whole words are painted through cached masks; a word the clip cuts is
    // drawn directly. Both must give the same pixels, also when the caller
    // has moved its coordinates.
    CaptionPainter painter;
    for (double shift : {0.0, 9.0})
    for (auto kind : {StyleKind::pop, StyleKind::gradient, StyleKind::lowerThird, StyleKind::bigWord}) {
        auto scene = sceneOf(kind, {{word("Same", 0, 0.5), word("pixels", 0.5, 1, true), word("here", 1, 1.5)}});
        Canvas whole(360, 640), cut(360, 640);
        cairo_translate(whole.cr(), 0, shift);
        // At 1.7 the last word has ended, but the line stays until 1.9 and its words have come to
        // rest.
        painter.draw(whole.cr(), whole.size(), scene, 1.7);
        // The clip is set before the translation, so it covers device columns 0 to 179 over the
        // full height. Set afterwards, it would move down with the shift and leave the top nine
        // rows out of the drawing.
        cairo_rectangle(cut.cr(), 0, 0, 180, 640);
        cairo_clip(cut.cr());
        cairo_translate(cut.cr(), 0, shift);
        painter.draw(cut.cr(), cut.size(), scene, 1.7);
        // Anti-aliasing may round a stray edge pixel differently.
        double worst = 0;
        // Two limits work together: a few pixels may differ by more than 0.02, but none by 0.1 or
        // more. A wrong offset or colour in one of the two paths would exceed the count even if
        // each difference were small.
        int differing = 0;
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 180; ++x) {
                RGBA a = whole.at(x, y), b = cut.at(x, y);
                double d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                worst = std::max(worst, d);
                differing += d > 0.02;
            }
        EXPECT_LT(worst, 0.1) << rawText(kind) << " shifted " << shift;
        EXPECT_LE(differing, 8) << rawText(kind) << " shifted " << shift;
        // Two empty halves would also be equal, so the line must be shown to reach the compared
        // area.
        EXPECT_FALSE(whole.changed({0, 0, 180, 640}).empty()) << rawText(kind) << ": the line reaches the left half";
    }
}

TEST(CaptionPainter, KaraokeColoursSpokenAndUnspokenWords) {
    CaptionPainter painter;
    struct {
        bool emphasis;
        bool lastHighlighted;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        auto scene = sceneOf(StyleKind::karaoke, {{word("one", 0, 0.5), word("two", 0.5, 1), word("six", 1, 1.5, c.emphasis)}});
        Canvas canvas(720, 1280);
        // At 0.75 the first word is finished, the second is being spoken and the third is still to
        // come.
        painter.draw(canvas.cr(), canvas.size(), scene, 0.75);
        auto l = layoutOf(painter, scene, canvas.size());
        // Counts pixels of nearly the given colour inside one word's layout rectangle, so
        // neighbouring words do not add to it. More than 50 stands for a filled word; blended edge
        // pixels are not enough to reach that.
        auto count = [&](std::size_t i, const RGBA& colour) {
            return canvas.ink([&](const RGBA& px) { return near(px, colour, 0.04); }, l.wordRects[i]).count;
        };
        const auto& st = scene.style;
        EXPECT_GT(count(0, st.highlight), 50) << "a finished word keeps the highlight";
        EXPECT_EQ(count(0, st.text), 0);
        EXPECT_GT(count(1, st.highlight), 50) << "the spoken word";
        // Exactly one of the two colours must fill the third word: the highlight if it is
        // emphasised, the text colour if not.
        EXPECT_EQ(count(2, st.highlight) > 50, c.lastHighlighted);
        EXPECT_EQ(count(2, st.text) > 50, !c.lastHighlighted);
    }
}

TEST(CaptionPainter, RowBoxesFadeInOverAnEighthOfASecond) {
    CaptionPainter painter;
    for (auto kind : {StyleKind::boxed, StyleKind::typewriter}) {
        auto scene = sceneOf(kind, {{word("boxed", 2, 3), word("words", 3, 4)}});
        Size size{360, 640};
        auto l = layoutOf(painter, scene, size);
        // Distances are taken in units of the font size, as the box padding grows with the text. A
        // point 0.14 P left of the row is inside the padding and clear of letters; 0.34 P is
        // beyond the box.
        const double P = l.fontSize;
        const Rect row = l.rowRects.at(0);
        for (auto [time, fade] : {std::pair{2.0, 0.0}, {2.06, 0.5}, {2.12, 1.0}, {3.5, 1.0}}) {
            Canvas canvas(360, 640);
            painter.draw(canvas.cr(), size, scene, time);
            // The fade multiplies the box's own opacity, so a translucent box ends at that opacity
            // and not at full cover.
            RGBA expected = over(scene.style.box, scene.style.box.a * fade, canvas.background());
            expected.a = 1;
            EXPECT_TRUE(near(canvas.at(row.x - 0.14 * P, row.midY()), expected, 0.02)) << rawText(kind) << " " << time;
            EXPECT_TRUE(near(canvas.at(row.x - 0.34 * P, row.midY()), canvas.background(), 0.01)) << "outside the box";
        }
    }
}

TEST(CaptionPainter, LowerThirdBarAndAccent) {
    CaptionPainter painter;
    auto scene = sceneOf(StyleKind::lowerThird, {{word("Ada", 1, 1.5), word("Lovelace", 1.5, 2)}});
    Size size{720, 1280};
    auto l = layoutOf(painter, scene, size);
    const double P = l.fontSize;
    const Rect text = l.rowRects.at(0);
    EXPECT_NEAR(text.x, 0.06 * 720, 1e-9) << "left-aligned at the margin";
    // The bar reaches 0.25 P past the text on the left and 0.75 P on the right, since its width
    // grows by a whole P, and 0.18 P above and below.
    const Rect bar{text.x - 0.25 * P, text.y - 0.18 * P, text.width + P, text.height + 0.36 * P};
    const RGBA& st = scene.style.box;
    RGBA accent = scene.style.highlight;
    for (auto [time, fade] : {std::pair{1.125, 0.5}, {1.25, 1.0}, {1.9, 1.0}}) {
        Canvas canvas(720, 1280);
        painter.draw(canvas.cr(), size, scene, time);
        RGBA barColour = over(st, st.a * fade, canvas.background());
        // The accent lies on top of the bar, so its expected colour is blended over the bar's
        // result and not over the bare background. Both fade together: at 1.125, half of the 0.25
        // s has passed.
        EXPECT_TRUE(near(canvas.at(bar.x + 1, bar.midY()), over(accent, fade, barColour), 0.02)) << time;
        // P is about 34.6 pixels here, so this point is about 6.6 pixels in: right of the accent
        // and still left of the text, which begins at 0.25 P, or 8.6 pixels.
        EXPECT_TRUE(near(canvas.at(bar.x + 0.19 * P, bar.midY()), barColour, 0.02)) << time;
        EXPECT_TRUE(near(canvas.at(bar.maxX() - 0.2 * P, bar.midY()), barColour, 0.02)) << time;
        EXPECT_TRUE(near(canvas.at(bar.maxX() + 2, bar.midY()), canvas.background(), 0.01));
        EXPECT_TRUE(near(canvas.at(bar.midX(), bar.y - 2), canvas.background(), 0.01));
    }
}

TEST(CaptionPainter, TypewriterShowsTheTypedLetters) {
    CaptionPainter painter;
    auto scene = sceneOf(StyleKind::typewriter, {{word("ABCDE", 0, 1)}});
    Size size{720, 1280};
    auto l = layoutOf(painter, scene, size);
    const Rect R = l.wordRects.at(0);
    // A monospaced face: every letter takes one advance.
    double advance = painter.shape("A", *painter.font(scene.style.font, l.fontSize)).width;
    // The bounds below count in letter advances, which holds only if the letters are equally wide.
    // A substituted proportional font stops the test here instead of producing misleading
    // failures.
    ASSERT_NEAR(R.width, 5 * advance, 0.01);
    for (auto [time, letters] : {std::pair{0.1, 1}, {0.5, 3}, {0.8, 4}, {0.9, 5}}) {
        Canvas canvas(720, 1280);
        painter.draw(canvas.cr(), size, scene, time);
        Ink ink = canvas.ink([&](const RGBA& c) { return near(c, scene.style.highlight, 0.1); });
        ASSERT_FALSE(ink.empty()) << time;
        // The right edge of the ink must fall in the second half of the last typed letter. With
        // three letters at 0.5 s it lies between 2.5 and 3 advances, plus one pixel for soft
        // edges.
        EXPECT_GT(ink.x1, R.x + (letters - 0.5) * advance) << time;
        EXPECT_LT(ink.x1, R.x + letters * advance + 1) << time;
        EXPECT_GE(ink.x0, R.x - 1) << "typed text is left-aligned at the word's place";
    }
}

TEST(CaptionPainter, GradientRunsTopToBottomAndFlipsForHighlightedWords) {
    CaptionPainter painter;
    for (bool emphasis : {false, true}) {
        auto scene = sceneOf(StyleKind::gradient, {{word("HI", 0, 0.5, emphasis)}});
        Canvas canvas(720, 1280);
        // At 0.7 the word is over but its line still shows, so a plain word is back to its normal
        // gradient and only emphasis can flip it.
        painter.draw(canvas.cr(), canvas.size(), scene, 0.7);
        // Both gradient colours have full red; the grey ground and the black
        // outline do not.
        auto filled = [](const RGBA& c) { return c.r > 0.9; };
        Ink fill = canvas.ink(filled);
        ASSERT_GT(fill.height(), 20);
        // Averages green over the fill pixels of the given rows, both ends included. Background
        // and outline are skipped, since they would pull the mean towards their own colour; max(n,
        // 1) avoids dividing by zero when a band holds no fill.
        auto meanGreen = [&](int y0, int y1) {
            double sum = 0;
            int n = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = fill.x0; x <= fill.x1; ++x)
                    if (auto c = canvas.at(x, y); filled(c)) sum += c.g, ++n;
            return sum / std::max(n, 1);
        };
        // A fifth of the height is taken at each end. The fill is more than 20 rows high, so a
        // band has at least five rows, and the middle, where the colours mix, stays out of it.
        int band = fill.height() / 5;
        double top = meanGreen(fill.y0, fill.y0 + band), bottom = meanGreen(fill.y1 - band, fill.y1);
        // The text colour is yellow (green 0.86), the highlight pink (0.18).
        if (emphasis)
            EXPECT_LT(top + 0.2, bottom) << "highlight at the top";
        else
            EXPECT_GT(top, bottom + 0.2) << "text colour at the top";
    }
}

TEST(CaptionPainter, OddInputDrawsLessAndLeavesTheContextAsItWas) {
    CaptionPainter painter;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        RenderScene scene;
        Size canvas;
        double time;
    };
    auto normal = sceneOf(StyleKind::pop, {{word("fine", 0, 1)}});
    // Copies the normal scene and changes its style, so each case is odd in one respect and the
    // cases do not affect one another.
    auto withStyle = [&](auto change) {
        auto s = normal;
        change(s.style);
        return s;
    };
    std::vector<Case> cases{
        {"empty words", sceneOf(StyleKind::boxed, {{word("", 0, 1), word(" ", 0, 1)}}), {200, 200}, 0.5},
        {"line without words", sceneOf(StyleKind::karaoke, {{}}), {200, 200}, 0.5},
        {"zero canvas", normal, {0, 0}, 0.5},
        {"negative canvas", normal, {-100, 200}, 0.5},
        {"NaN canvas", normal, {nan, 200}, 0.5},
        {"huge canvas", normal, {1e9, 1e9}, 0.5},
        {"infinite canvas", normal, {inf, inf}, 0.5},
        {"NaN time", normal, {200, 200}, nan},
        {"infinite time", normal, {200, 200}, inf},
        {"NaN times", sceneOf(StyleKind::typewriter, {{word("odd", nan, nan)}}), {200, 200}, 0.5},
        {"reversed times", sceneOf(StyleKind::bigWord, {{word("back", 1, -1)}}), {200, 200}, 0.5},
        {"NaN position", withStyle([&](CaptionStyle& s) { s.y = nan; }), {200, 200}, 0.5},
        {"NaN size", withStyle([&](CaptionStyle& s) { s.size = nan; }), {200, 200}, 0.5},
        {"odd colours", withStyle([&](CaptionStyle& s) { s.text = {nan, -1, 7, 2}; }), {200, 200}, 0.5},
        {"unknown font", withStyle([&](CaptionStyle& s) { s.font = "No Such Font"; }), {200, 200}, 0.5},
        {"lots of words", sceneOf(StyleKind::lowerThird, {std::vector<Word>(200, word("word", 0, 1))}), {64, 64}, 0.5},
    };
    for (auto& c : cases) {
        Canvas canvas(200, 200);
        cairo_t* cr = canvas.cr();
        // The context gets settings that differ from cairo's defaults, and a path left unfinished,
        // so that a draw which resets or consumes the caller's state shows up below.
        cairo_translate(cr, 3, 4);
        cairo_set_line_width(cr, 7);
        cairo_set_source_rgb(cr, 0.25, 0.5, 0.75);
        cairo_rectangle(cr, 1, 2, 3, 4);
        cairo_matrix_t before;
        cairo_get_matrix(cr, &before);

        painter.draw(cr, c.canvas, c.scene, c.time);

        // A cairo context keeps its first error and ignores later drawing, so one check at the end
        // catches a failure anywhere in the draw, such as one caused by a NaN coordinate.
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS) << c.what;
        cairo_matrix_t after;
        cairo_get_matrix(cr, &after);
        EXPECT_EQ(after.x0, before.x0) << c.what;
        EXPECT_EQ(after.xx, before.xx) << c.what;
        EXPECT_EQ(cairo_get_line_width(cr), 7) << c.what;
        // The line join was not set above, so it must still be cairo's default, the mitre.
        EXPECT_EQ(cairo_get_line_join(cr), CAIRO_LINE_JOIN_MITER) << c.what;
        double r = 0, g = 0, b = 0, a = 0;
        cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a);
        EXPECT_EQ(g, 0.5) << c.what;
        double x0, y0, x1, y1;
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        // The rectangle from (1, 2), 3 wide and 4 high, ends at (4, 6). Extents are given in user
        // coordinates, so this also depends on the matrix being as it was.
        EXPECT_EQ((std::array{x0, y0, x1, y1}), (std::array{1.0, 2.0, 4.0, 6.0})) << c.what << ": the caller's path stays";
    }
}

TEST(CaptionPainter, AWordTooWideForTheFrameIsDrawnSmallerAndWhole) {
    // Eighty letters without a break at the largest size on a vertical
    // frame, at the moment each style draws it largest.
    std::string eighty;
    for (int i = 0; i < 8; ++i) eighty += "Wonderfuls";
    struct Case {
        StyleKind kind;
        bool emphasis;
        double time;  // of the word spoken 1…2
    } cases[] = {
        {StyleKind::karaoke, false, 1.5},  {StyleKind::pop, false, 1.108}, {StyleKind::bigWord, true, 1.09},
        {StyleKind::outline, false, 1.5},  {StyleKind::boxed, false, 1.5},
    };
    CaptionPainter painter;
    for (const Case& c : cases) {
        auto scene = sceneOf(c.kind, {{word(eighty, 1, 2, c.emphasis)}});
        // The size is set after the preset, whose own value it replaces.
        scene.style.size = 0.14;
        Canvas canvas(720, 1280);
        painter.draw(canvas.cr(), canvas.size(), scene, c.time);
        // Ink here is whatever differs from the background, so outlines, shadows and boxes count
        // as well as letters and must also stay inside the frame.
        const Ink ink = canvas.changed();
        ASSERT_FALSE(ink.empty()) << rawText(c.kind);
        // No ink at the frame's left and right edge columns…
        EXPECT_GT(ink.x0, 1) << rawText(c.kind);
        EXPECT_LT(ink.x1, 720 - 2) << rawText(c.kind);
        // …and the whole word: as wide as the room the frame gives it.
        EXPECT_GT(ink.width(), 0.8 * CaptionLayout::safeWidth(canvas.size())) << rawText(c.kind);
    }
}

TEST(CaptionPainter, OnlyTheWordTooWideIsMadeSmaller) {
    std::string eighty;
    for (int i = 0; i < 8; ++i) eighty += "Wonderfuls";
    CaptionPainter painter;
    auto scene = sceneOf(StyleKind::bigWord, {{word("so", 1, 2), word(eighty, 2, 3), word("BIG", 3, 4, true)}});
    const Size canvas{720, 1280};
    const LineLayout l = layoutOf(painter, scene, canvas);
    // The font size belongs to the whole line. The long word is reduced through its own scale
    // instead, so "so" keeps scale 1 and the emphasised word keeps its 1.22.
    EXPECT_DOUBLE_EQ(l.fontSize, CaptionLayout::baseSize(scene.style, canvas)) << "the line keeps its size";
    ASSERT_EQ(l.scales.size(), 3u);
    EXPECT_EQ(l.scales[0], 1);
    EXPECT_LT(l.scales[1], 0.5);
    EXPECT_EQ(l.scales[2], 1.22);
    EXPECT_EQ(l.wordRows, (std::vector<std::size_t>{0, 1, 2})) << "the long word has a row of its own";
    // The layout must leave room for the bounce, not just for the word at rest. With a peak of
    // 1.15, the resting width can be at most about 0.87 of the safe width.
    EXPECT_LE(l.wordRects[1].width * CaptionAnimation::peakScale(StyleKind::bigWord),
              CaptionLayout::safeWidth(canvas) + 1e-9);
}

TEST(CaptionPainter, ColourBySpeakerDrawsEachLineInItsSpeakersColour) {
    Project p;
    // The project and its trim run to 10 s, well past the last word at 3 s, so the three lines lie
    // inside the part that is shown.
    p.duration = 10, p.trimEnd = 10;
    p.style = CaptionStyle::preset(StyleKind::karaoke);
    p.lines = {CaptionLine{Uuid::random(), {word("hello", 0, 1)}, 0},
               CaptionLine{Uuid::random(), {word("again", 1, 2)}, 1},
               CaptionLine{Uuid::random(), {word("there", 2, 3)}}};
    p.speakers = Speakers::defaults(2);
    CaptionPainter painter;
    for (bool on : {false, true}) {
        p.style.colourBySpeaker = on;
        // The scene is built from the project again for each setting, so the switch has to be set
        // before this line to have an effect on lineStyles.
        const RenderScene scene(p);
        ASSERT_EQ(scene.lineStyles.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            Canvas canvas(720, 1280);
            // 0.5 + i is the middle of line i's single word. The line before has left by then: the
            // first ends at 1 and stays until 1.4, and the second is looked at from 1.5.
            painter.draw(canvas.cr(), canvas.size(), scene, 0.5 + static_cast<double>(i));
            const auto l = layoutOf(painter, scene, canvas.size(), i);
            // Karaoke lights the spoken word: in the speaker's colour with the switch on.
            const RGBA lit = on && i < 2 ? p.speakers[i].colour : p.style.highlight;
            // The third line has no speaker and must keep the style's highlight even with the
            // switch on. The test i < 2 also keeps the index inside the two default speakers.
            EXPECT_GT(canvas.ink([&](const RGBA& px) { return near(px, lit, 0.04); }, l.wordRects[0]).count, 50)
                << "line " << i << (on ? " coloured" : "");
        }
    }
}
