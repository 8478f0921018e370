/*
 * Checks the geometry of reframing a video: the size of the output canvas, the rectangle the
 * source picture takes on it, and the orientation read from a transform. Each test feeds literal
 * cases to one Reframe function, and no state passes between tests. Zero, negative or NaN input
 * must still give a usable result.
 */
#include "render/reframe.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using namespace orvana;

// Each side goes to the nearest even number: 1001×1000 at 1080 gives a width of 1081.08, so 1082,
// while at 720 it gives 720.72, so 720.
TEST(Reframe, CanvasSizesAreEvenAndBounded) {
    // The limits of 2 and 8192 hold for each side alone: 10000×1000 at 1080 would be 10800 wide
    // and becomes 8192 with the height still 1080, so the aspect is not kept there. An original
    // aspect without a usable source size falls back to 16:9.
    struct {
        Aspect aspect;
        double shortSide;
        Size source, expected;
    } cases[] = {
        {Aspect::vertical, 720, {}, {720, 1280}},
        {Aspect::vertical, 1080, {}, {1080, 1920}},
        {Aspect::vertical, 2160, {}, {2160, 3840}},
        {Aspect::square, 1080, {1920, 1080}, {1080, 1080}},
        {Aspect::portrait, 720, {}, {720, 900}},
        {Aspect::portrait, 2160, {}, {2160, 2700}},
        {Aspect::wide, 720, {}, {1280, 720}},
        {Aspect::wide, 2160, {}, {3840, 2160}},
        {Aspect::original, 720, {1920, 1080}, {1280, 720}},
        {Aspect::original, 1080, {1920, 1080}, {1920, 1080}},
        {Aspect::original, 2160, {1920, 1080}, {3840, 2160}},
        {Aspect::original, 1080, {1080, 1920}, {1080, 1920}},
        {Aspect::original, 1080, {640, 480}, {1440, 1080}},
        {Aspect::original, 1080, {10000, 1000}, {8192, 1080}},
        {Aspect::original, 1080, {1001, 1000}, {1082, 1080}},
        {Aspect::original, 720, {1001, 1000}, {720, 720}},
        {Aspect::original, 1080, {0, 0}, {1920, 1080}},
        {Aspect::original, 1080, {NAN, 1080}, {1920, 1080}},
        {Aspect::square, 1, {}, {2, 2}},
        {Aspect::square, -5, {}, {2, 2}},
        {Aspect::square, NAN, {}, {2, 2}},
        {Aspect::square, 1e9, {}, {8192, 8192}},
    };
    for (const auto& c : cases) {
        Size got = Reframe::canvasSize(c.aspect, c.shortSide, c.source);
        EXPECT_EQ(got, c.expected) << rawText(c.aspect) << " at " << c.shortSide << " from " << c.source.width << "×"
                                   << c.source.height << ": got " << got.width << "×" << got.height;
    }
}

// Fit and blur scale by the smaller ratio, 1080/1920, giving a height of 607.5 and a top edge at
// (1920 − 607.5) / 2 = 656.25. Fill takes the larger, 1920/1080, so the picture is 3413.33 wide
// and hangs over by 1166.67 on each side.
TEST(Reframe, VideoRectFitsOrCoversCentred) {
    auto near = [](Rect a, Rect b) {
        return std::abs(a.x - b.x) < 0.01 && std::abs(a.y - b.y) < 0.01 && std::abs(a.width - b.width) < 0.01 &&
               std::abs(a.height - b.height) < 0.01;
    };
    Size source{1920, 1080}, canvas{1080, 1920};
    EXPECT_TRUE(near(Reframe::videoRect(source, canvas, FillMode::fit), {0, 656.25, 1080, 607.5}));
    EXPECT_TRUE(near(Reframe::videoRect(source, canvas, FillMode::blur), {0, 656.25, 1080, 607.5}));
    EXPECT_TRUE(near(Reframe::videoRect(source, canvas, FillMode::fill), {-1166.67, 0, 3413.33, 1920}));
    // A source without a positive size has no ratio to scale by, so the picture takes the whole
    // canvas.
    for (auto mode : allFillModes) {
        EXPECT_EQ(Reframe::videoRect({0, 0}, canvas, mode), (Rect{0, 0, 1080, 1920}));
        EXPECT_EQ(Reframe::videoRect({-4, 3}, canvas, mode), (Rect{0, 0, 1080, 1920}));
    }
}

// A camera path's centre moves a Fill crop sideways, held inside the
// picture; other modes, a narrow source and non-numbers stay centred.
TEST(Reframe, VideoRectLooksWhereTheCameraPathSays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the wide Fill cases the left edge is 540 − centreX × 3413.33, held between 1080 − 3413.33
    // and 0 so that no gap opens at a side. At 0.1 that is 198.67, held to 0.
    struct {
        Size source, canvas;
        FillMode mode;
        double centreX;
        double x;  // where the picture's left edge lands
    } cases[] = {
        {{1920, 1080}, {1080, 1920}, FillMode::fill, 0.5, -1166.6667},
        {{1920, 1080}, {1080, 1920}, FillMode::fill, 0.3, 540 - 0.3 * 3413.3333},
        {{1920, 1080}, {1080, 1920}, FillMode::fill, 0.0, 0},            // held at the left edge
        {{1920, 1080}, {1080, 1920}, FillMode::fill, 0.1, 0},
        {{1920, 1080}, {1080, 1920}, FillMode::fill, 1.0, 1080 - 3413.3333},
        {{1920, 1080}, {1080, 1920}, FillMode::fill, 7.0, 1080 - 3413.3333},
        {{1920, 1080}, {1080, 1920}, FillMode::fill, nan, -1166.6667},
        {{1920, 1080}, {1080, 1080}, FillMode::fill, 0.7, 540 - 0.7 * 1920},
        {{1920, 1080}, {1080, 1920}, FillMode::fit, 0.2, 0},
        {{1920, 1080}, {1080, 1920}, FillMode::blur, 0.2, 0},
        {{1080, 1920}, {1080, 1350}, FillMode::fill, 0.2, 0},  // narrower than the output: nothing to follow
    };
    for (auto c : cases)
        EXPECT_NEAR(Reframe::videoRect(c.source, c.canvas, c.mode, c.centreX).x, c.x, 0.01)
            << rawText(c.mode) << " " << c.centreX;
}

TEST(Reframe, OrientationFromQuarterTurnsAndMirroring) {
    // The sign of a·d − b·c separates the plain orientations (positive) from the mirrored ones
    // (negative). The 45° case is half a quarter turn and must land on the same answer as {0, 1,
    // -1, 0}.
    struct {
        AffineTransform t;
        Orientation expected;
    } cases[] = {
        {{1, 0, 0, 1}, Orientation::up},
        {{-1, 0, 0, -1}, Orientation::down},
        {{0, -1, 1, 0}, Orientation::left},
        {{0, 1, -1, 0}, Orientation::right},  // a portrait phone recording
        {{-1, 0, 0, 1}, Orientation::upMirrored},  // left and right swapped
        {{1, 0, 0, -1}, Orientation::downMirrored},  // top and bottom swapped
        {{0, 1, 1, 0}, Orientation::leftMirrored},  // transposed
        {{0, -1, -1, 0}, Orientation::rightMirrored},
        {{0.7071, 0.7071, -0.7071, 0.7071}, Orientation::right},  // 45° rounds away from zero
        {{NAN, 0, 0, 1}, Orientation::up},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reframe::orientation(c.t), c.expected) << c.t.a << " " << c.t.b << " " << c.t.c << " " << c.t.d;
}
