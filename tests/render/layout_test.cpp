#include "render/layout.h"
#include "render/painter.h"

#include <gtest/gtest.h>

using namespace orvana;
using Rows = std::vector<std::vector<std::size_t>>;

TEST(Wrap, GreedyRowsNeverSplittingAWord) {
    struct {
        std::vector<double> widths;
        double space, maxWidth;
        Rows expected;
    } cases[] = {
        {{}, 10, 100, {}},
        {{50, 50, 50}, 10, 110, {{0, 1}, {2}}},
        {{50, 50, 50}, 10, 109, {{0}, {1}, {2}}},
        {{500}, 10, 100, {{0}}},
        {{20, 500, 20}, 10, 100, {{0}, {1}, {2}}},
        {{30, 30, 30}, 0, 90, {{0, 1, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionLayout::wrap(c.widths, c.space, c.maxWidth), c.expected) << "maxWidth " << c.maxWidth;
}

namespace {

Word word(std::string text, bool emphasis = false) {
    Word w;
    w.text = std::move(text);
    w.emphasis = emphasis;
    return w;
}

CaptionStyle styleOf(StyleKind kind, double y = 0.75) {
    CaptionStyle s = CaptionStyle::preset(kind);
    s.y = y;
    return s;
}

}  // namespace

TEST(CaptionLayout, SizesFollowTheCanvas) {
    CaptionPainter painter;
    Size canvas{1080, 1920};
    auto karaoke = painter.layout({word("Hi"), word("there")}, CaptionStyle{}, canvas);
    ASSERT_TRUE(karaoke);
    EXPECT_DOUBLE_EQ(karaoke->fontSize, 81);
    ASSERT_EQ(karaoke->rowRects.size(), 1u);
    EXPECT_NEAR(karaoke->rowRects[0].height, 103.68, 1e-9);

    auto lower = painter.layout({word("Hi")}, CaptionStyle::preset(StyleKind::lowerThird), canvas);
    ASSERT_TRUE(lower);
    EXPECT_NEAR(lower->fontSize, 51.84, 1e-9);

    auto big = painter.layout({word("so"), word("BIG", true)}, CaptionStyle::preset(StyleKind::bigWord), canvas);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->scales, (std::vector<double>{1, 1.22}));
    EXPECT_NEAR(big->wordRects[0].height, 1.28 * 1080 * 0.11 * 1.22, 1e-9) << "rows are as tall as the largest word";

    // The same words measured at twice the size lay out at twice the size.
    auto half = painter.layout({word("Hi"), word("there")}, CaptionStyle{}, {540, 960});
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->wordRects[1].width * 2, karaoke->wordRects[1].width, 0.01);
}

TEST(CaptionLayout, NoLayoutWhenThereIsNothingToPlace) {
    CaptionPainter painter;
    std::vector<Word> words{word("hello")};
    EXPECT_FALSE(painter.layout({}, CaptionStyle{}, {1080, 1920}));
    EXPECT_FALSE(painter.layout(words, CaptionStyle{}, {0, 1920}));
    EXPECT_FALSE(painter.layout(words, CaptionStyle{}, {-10, 1920}));
    EXPECT_FALSE(painter.layout(words, CaptionStyle{}, {NAN, 1920}));
    EXPECT_FALSE(painter.layout(words, CaptionStyle{}, {13, 1920})) << "base size 0.975 is too small";
    EXPECT_TRUE(painter.layout(words, CaptionStyle{}, {14, 1920}));
}

TEST(CaptionLayout, ShrinksAWordWiderThanTheCanvasToTheMargins) {
    auto l = CaptionLayout::arrange({2000}, {1}, 20, 81, CaptionStyle{}, {1080, 1920});
    ASSERT_TRUE(l);
    double available = 1080 - 2 * 0.06 * 1080;
    EXPECT_NEAR(l->wordRects[0].width, available, 1e-9);
    EXPECT_NEAR(l->wordRects[0].x, 0.06 * 1080, 1e-9);
    EXPECT_NEAR(l->fontSize, 81 * available / 2000, 1e-9);
}

TEST(CaptionLayout, ShrinksAgainWhenRowsWouldBeTooTall) {
    // Twelve wide words on a small canvas: one per row is far taller than
    // the 88 % of the height between the margins.
    std::vector<double> widths(12, 180);
    Size canvas{200, 300};
    auto l = CaptionLayout::arrange(widths, std::vector<double>(12, 1), 10, 30, CaptionStyle{}, canvas);
    ASSERT_TRUE(l);
    double availableH = 300 - 2 * 0.06 * 300;
    double bottom = 0;
    for (const auto& r : l->rowRects) bottom = std::max(bottom, r.maxY());
    EXPECT_LT(l->fontSize, 30 * (176.0 / 180));
    EXPECT_LE(bottom - l->rowRects.front().y, availableH + 1e-9);
    EXPECT_GE(l->rowRects.front().y, 0.06 * 300 - 1e-9);
}

TEST(CaptionLayout, VerticalPlacementStaysInsideTheMargins) {
    Size canvas{1000, 1000};
    struct {
        double y;
        double top;  // of the block
    } cases[] = {
        {0, 60},                         // held at the top margin
        {1, 1000 - 60 - 2 * 128.0},      // ends at the bottom margin (two rows)
        {0.5, 500 - 128.0},              // centred
    };
    for (const auto& c : cases) {
        // Two words of 600 cannot share a row of 880.
        auto l = CaptionLayout::arrange({600, 600}, {1, 1}, 10, 100, styleOf(StyleKind::karaoke, c.y), canvas);
        ASSERT_TRUE(l);
        ASSERT_EQ(l->rowRects.size(), 2u);
        EXPECT_NEAR(l->rowRects[0].y, c.top, 1e-9) << "y " << c.y;
        EXPECT_NEAR(l->rowRects[1].y, c.top + 128, 1e-9);
    }
    // A block taller than the space between the margins (which happens
    // when that space is under one pixel) starts at the top margin.
    auto tall = CaptionLayout::arrange({10}, {1}, 1, 100, styleOf(StyleKind::karaoke, 1), {1000, 1});
    ASSERT_TRUE(tall);
    EXPECT_NEAR(tall->rowRects[0].y, 0.06, 1e-9);
}

TEST(CaptionLayout, RowsAreCentredExceptInTheLowerThird) {
    Size canvas{1000, 1000};
    for (auto kind : allStyleKinds) {
        auto l = CaptionLayout::arrange({100, 200, 700}, {1, 1, 1}, 20, 50, styleOf(kind), canvas);
        ASSERT_TRUE(l);
        ASSERT_EQ(l->rowRects.size(), 2u) << rawText(kind);
        EXPECT_EQ(l->wordRows, (std::vector<std::size_t>{0, 0, 1}));
        EXPECT_NEAR(l->wordRects[1].x, l->wordRects[0].maxX() + 20, 1e-9) << "one space apart";
        EXPECT_NEAR(l->rowRects[0].width, 320, 1e-9);
        for (const auto& row : l->rowRects) {
            if (kind == StyleKind::lowerThird)
                EXPECT_NEAR(row.x, 60, 1e-9);
            else
                EXPECT_NEAR(row.midX(), 500, 1e-9) << rawText(kind);
        }
    }
}

// On a vertical frame, rows beside the apps' right-hand buttons (from 40 %
// to 80 % down, the right 15 %) wrap short of them when the style asks;
// rows above the buttons, other shapes and styles that do not ask keep the
// full width.
TEST(CaptionLayout, RowsKeepClearOfTheAppsButtons) {
    const std::vector<double> widths{300, 300, 300}, factors{1, 1, 1};
    struct {
        StyleKind kind;
        double y;
        bool clear;
        Size canvas;
        bool narrowed;
    } cases[] = {
        {StyleKind::karaoke, 0.6, true, {1080, 1920}, true},
        {StyleKind::karaoke, 0.75, true, {1080, 1920}, true},
        {StyleKind::karaoke, 0.6, false, {1080, 1920}, false},
        {StyleKind::karaoke, 0.2, true, {1080, 1920}, false},    // above the buttons
        {StyleKind::karaoke, 0.95, true, {1080, 1920}, false},   // in the bottom band, below them
        {StyleKind::karaoke, 0.6, true, {1920, 1080}, false},    // not vertical
        {StyleKind::lowerThird, 0.6, true, {1080, 1920}, true},
    };
    for (const auto& c : cases) {
        CaptionStyle style = styleOf(c.kind, c.y);
        style.y = c.y;
        style.clearOfButtons = c.clear;
        auto l = CaptionLayout::arrange(widths, factors, 20, 60, style, c.canvas);
        ASSERT_TRUE(l);
        double reach = 0;
        for (const Rect& r : l->rowRects) reach = std::max(reach, r.maxX());
        const std::string what = std::string(rawText(c.kind)) + " y " + std::to_string(c.y);
        // 940 wide in one row; beside the buttons 756 (centred) or 853 (from the left margin).
        EXPECT_EQ(l->rowRects.size(), c.narrowed ? 2u : 1u) << what;
        if (c.narrowed) {
            EXPECT_LE(reach, 0.85 * 1080 + 1e-9) << what;
            if (c.kind != StyleKind::lowerThird) {
                for (const Rect& r : l->rowRects) EXPECT_NEAR(r.midX(), 540, 1e-9) << what;
            }
        }
    }
}
