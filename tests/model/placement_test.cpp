/*
 * Checks where a caption block may sit on canvases whose lower and right edges are partly covered.
 * Positions are fractions of the canvas height and refer to the middle of the block. covered says
 * which parts are hidden, bottomY places a block just above the lower band, and dragged decides
 * where a drag comes to rest.
 */
#include "model/placement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvana;
namespace P = CaptionPlacement;

TEST(CaptionPlacement, OnlyVerticalCanvasesHaveCoveredParts) {
    struct Case {
        Size canvas;
        bool covered;
    } cases[] = {
        {{720, 1280}, true},  {{1080, 1920}, true}, {{1082, 1920}, true},  // a source a pixel or two off 9:16
        {{600, 1280}, true},                                                // taller still
        {{720, 900}, false},  {{720, 720}, false},  {{1280, 720}, false}, {{0, 1280}, false}, {{NAN, 1280}, false},
    };
    // A width of zero or NaN must give no covered area.
    for (const Case& c : cases) {
        auto area = P::covered(c.canvas);
        EXPECT_EQ(area.has_value(), c.covered) << c.canvas.width << "x" << c.canvas.height;
        if (area) {
            EXPECT_EQ(*area, (P::Covered{.bottom = 0.2, .right = 0.15, .rightTop = 0.4}));
        }
    }
}

TEST(CaptionPlacement, BottomPutsTheBlockJustAboveTheBand) {
    const Size vertical{720, 1280}, wide{1280, 720};
    // The band begins at 1 - 0.2 = 0.8, and half the block's 0.1 goes above it: 0.75. A block of
    // 0.5 would come out at 0.55 and is held at 0.65. Without a band, or with a NaN height, the
    // last argument is returned.
    EXPECT_DOUBLE_EQ(P::bottomY(vertical, 0.1, 0.78), 0.75);
    EXPECT_DOUBLE_EQ(P::bottomY(vertical, 0.1, 0.78) + 0.1 / 2, 0.8) << "its lower edge on the band";
    EXPECT_DOUBLE_EQ(P::bottomY(vertical, 0.5, 0.78), 0.65) << "a very tall block still reads as the bottom";
    EXPECT_DOUBLE_EQ(P::bottomY(wide, 0.1, 0.78), 0.78);
    EXPECT_DOUBLE_EQ(P::bottomY(vertical, NAN, 0.78), 0.78);
}

TEST(CaptionPlacement, ADragStopsAtTheBandUnlessCarriedWellPast) {
    const Size vertical{720, 1280}, square{720, 720};
    // stop is where the block's lower edge meets the band: 0.8 - 0.1 / 2.
    const double block = 0.1, stop = 0.75;
    struct Case {
        const char* name;
        Size canvas;
        double from, wanted, y;
    } cases[] = {
        {"clear of the band", vertical, 0.3, 0.6, 0.6},
        {"up to the stop", vertical, 0.3, stop, stop},
        {"into the band", vertical, 0.3, stop + 0.01, stop},
        {"just short of passing", vertical, 0.3, stop + P::passDistance - 1e-6, stop},
        {"past it on purpose", vertical, 0.3, stop + P::passDistance + 1e-6, stop + P::passDistance + 1e-6},
        {"from the stop itself", vertical, stop, stop + 0.05, stop},
        {"from inside the band", vertical, 0.9, 0.82, 0.82},
        {"from inside, up and out", vertical, 0.9, 0.4, 0.4},
        {"no band on a square", square, 0.3, 0.9, 0.9},
    };
    // The stop holds only drags that begin at or above it. One that starts inside the band moves
    // freely, even further up.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(P::dragged(c.canvas, c.from, c.wanted, block), c.y) << c.name;
}
