/*
 * Checks the editing of line times by hand. LineTiming moves a line's start, its end, a boundary
 * between two words or the whole line, and holds each move inside the neighbouring lines and the
 * video. Snapping gathers the times worth stopping at and picks the nearest one within reach. Both
 * work on the same three lines, of which the middle one is moved.
 */
#include "model/timing.h"

#include "model/project.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace orvana {
namespace {

using testing::word;

// "one two" 1…2 (touching at 1.5), "three" 3…3.5 with a gap before "four" 3.7…4, "five" 5…6; video 8 s.
std::vector<CaptionLine> lines() {
    // The middle line has 1 s of room on each side, from 2 to 3 and from 4 to 5, so a move can be
    // tried both within the room and past it.
    CaptionLine a, b, c;
    a.words = {word("one", 1, 1.5), word("two", 1.5, 2)};
    b.words = {word("three", 3, 3.5), word("four", 3.7, 4)};
    c.words = {word("five", 5, 6)};
    return {a, b, c};
}

// Start and end of every word of the middle line.
std::vector<double> middle(const std::vector<CaptionLine>& ls) {
    std::vector<double> out;
    for (const Word& w : ls[1].words) {
        out.push_back(w.start);
        out.push_back(w.end);
    }
    return out;
}

TEST(LineTiming, EveryMoveStaysBetweenTheNeighboursAndKeepsEachWordAFewHundredths) {
    using Move = std::function<std::vector<CaptionLine>(std::vector<CaptionLine>)>;
    const double s = LineTiming::shortestWord;
    struct Case {
        const char* what;
        Move move;
        std::vector<double> expected;  // the middle line's word times after it
    };
    // A boundary carries the gap before it along: moving "four" to 3.8 puts the end of "three" at
    // 3.8 - 0.2 = 3.6. Asked for 4.5, it stops at 4 - s, so that "four" keeps its shortest length,
    // and "three" ends at 3.8 - s. A whole line keeps its length: it lasts 1 s and the next starts
    // at 5, so it gets no further than 4. A time that is not a number, or an index without a line,
    // changes nothing.
    const Case cases[] = {
        {"start earlier", [](auto l) { return LineTiming::moveStart(l, 1, 2.6, 8); }, {2.6, 3.5, 3.7, 4}},
        {"start past the line before", [](auto l) { return LineTiming::moveStart(l, 1, 1.2, 8); }, {2, 3.5, 3.7, 4}},
        {"start past its first word", [](auto l) { return LineTiming::moveStart(l, 1, 3.9, 8); }, {3.5 - s, 3.5, 3.7, 4}},
        {"end later", [](auto l) { return LineTiming::moveEnd(l, 1, 4.4, 8); }, {3, 3.5, 3.7, 4.4}},
        {"end past the line after", [](auto l) { return LineTiming::moveEnd(l, 1, 5.5, 8); }, {3, 3.5, 3.7, 5}},
        {"end before its last word", [](auto l) { return LineTiming::moveEnd(l, 1, 3, 8); }, {3, 3.5, 3.7, 3.7 + s}},
        {"boundary moves the gap whole", [](auto l) { return LineTiming::moveBoundary(l, 1, 1, 3.8, 8); },
         {3, 3.6, 3.8, 4}},
        {"boundary stops short of the word's end", [](auto l) { return LineTiming::moveBoundary(l, 1, 1, 4.5, 8); },
         {3, 3.5 + 0.3 - s, 4 - s, 4}},
        {"boundary stops short of the word before's start",
         [](auto l) { return LineTiming::moveBoundary(l, 1, 1, 2, 8); }, {3, 3 + s, 3.2 + s, 4}},
        {"no boundary before the first word", [](auto l) { return LineTiming::moveBoundary(l, 1, 0, 2.5, 8); },
         {3, 3.5, 3.7, 4}},
        {"whole line later", [](auto l) { return LineTiming::moveLine(l, 1, 3.5, 8); }, {3.5, 4, 4.2, 4.5}},
        {"whole line held before the next", [](auto l) { return LineTiming::moveLine(l, 1, 4.8, 8); },
         {4, 4.5, 4.7, 5}},
        {"whole line held after the one before", [](auto l) { return LineTiming::moveLine(l, 1, 0, 8); },
         {2, 2.5, 2.7, 3}},
        {"a time that is not a number", [](auto l) { return LineTiming::moveLine(l, 1, std::numeric_limits<double>::quiet_NaN(), 8); }, {3, 3.5, 3.7, 4}},
        {"no such line", [](auto l) { return LineTiming::moveStart(l, 7, 2.5, 8); }, {3, 3.5, 3.7, 4}},
    };
    const auto before = lines();
    for (const Case& c : cases) {
        // Each move gets its own copy, so before stays as the reference for the neighbours and the
        // id.
        const auto moved = c.move(before);
        const auto got = middle(moved);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.what << " #" << i;
        EXPECT_EQ(moved[0], before[0]) << c.what << ": the neighbours stay";
        EXPECT_EQ(moved[2], before[2]) << c.what;
        EXPECT_EQ(moved[1].id, before[1].id) << c.what;
    }
}

// Where there is no neighbour, 0 and the length of the video take its place. Moved towards 9 in a
// video of 5 s, the line ends at 5.
TEST(LineTiming, TheFirstAndLastLinesAreHeldInsideTheVideo) {
    CaptionLine only;
    only.words = {word("solo", 1, 2)};
    EXPECT_DOUBLE_EQ(LineTiming::moveLine({only}, 0, -3, 5)[0].start(), 0);
    EXPECT_DOUBLE_EQ(LineTiming::moveLine({only}, 0, 9, 5)[0].end(), 5);
    EXPECT_DOUBLE_EQ(LineTiming::moveEnd({only}, 0, 9, 5)[0].end(), 5);
    EXPECT_DOUBLE_EQ(LineTiming::moveStart({only}, 0, -1, 5)[0].start(), 0);
}

TEST(Snapping, TargetsAreTheWordsOfOtherLinesCutsSilencesShotChangesAndTheTrim) {
    Project p;
    p.duration = 10;
    p.trimStart = 0.5;
    p.trimEnd = 9;
    p.lines = lines();
    p.cuts = {Cut{2.2, 2.8, CutKind::pause}};
    p.fillers = {word("um", 4.2, 4.4)};
    p.camera.shots = {CameraShot{0.5, 6.25, 0.1, {}, {}}, CameraShot{6.25, 9, 0.1, {}, {}}};
    // The last argument names the line being moved. Its own times 3, 3.5, 3.7 and 4 are left out,
    // or it would snap to where it already is. The result is sorted, and a time with two sources,
    // such as 0.5 from the trim and the first shot, appears once.
    const auto t = Snapping::targets(p, {Cut{7, 7.5, CutKind::pause}}, p.lines[1].id);
    EXPECT_EQ(t, (std::vector<double>{0.5, 1, 1.5, 2, 2.2, 2.8, 4.2, 4.4, 5, 6, 6.25, 7, 7.5, 9}));

    // 6.25 is 0.05 away and 6 is 0.2 away, so the shot change wins; from 6.1 it is the word's end
    // at 6.
    EXPECT_EQ(Snapping::nearest(t, 6.2, 0.1), 6.25);
    EXPECT_EQ(Snapping::nearest(t, 6.1, 0.1), 6);
    // The closest targets, 2.8 and 4.2, are 0.7 away, far out of reach, so there is no snap.
    EXPECT_EQ(Snapping::nearest(t, 3.5, 0.1), std::nullopt);
    EXPECT_EQ(Snapping::nearest({}, 3.5, 0.1), std::nullopt);
}

}  // namespace
}  // namespace orvana
