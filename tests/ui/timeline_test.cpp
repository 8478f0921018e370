// The timeline under the preview, loaded from the Orvana.Inspector module
// into an offscreen window over a real EditorModel and driven with real
// mouse drags, wheel turns and keys; what they did is read back from the
// saved project. Any QML warning fails the test.
#include "ui/inspector_support.h"

#include "support/scripted_speech.h"
#include "support/words.h"
#include "ui/inspector/timeline_strip.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvana {
namespace {

using testing::word;
using namespace orvana::testing::ui;

// "one two three" 0.5…1.7, "four" 2…2.5, "five six" 3…4, in a 6 s video
// whose sound beeps for the first half second of every two.
const testing::VideoSpec beeps{.seconds = 6, .audioFilter = "volume=enable='gte(mod(t,2),0.5)':volume=0"};

// The tests rely on the gaps between these lines: 0.3 s between the first and the second, 0.5 s
// between the second and the third, and 2 s of video after the last.
std::vector<CaptionLine> someLines() {
    CaptionLine a, b, c;
    a.words = {word("one", 0.5, 0.9), word("two", 0.9, 1.3), word("three", 1.3, 1.7)};
    b.words = {word("four", 2, 2.5)};
    c.words = {word("five", 3, 3.5), word("six", 3.5, 4)};
    return {a, b, c};
}

// A test calls openWith before anything else, since strip is null until then. Edits go in through
// the window or the model, and their results come back through saved().
class TimelineTest : public ViewTest {
protected:
    testing::ScriptedSpeech speech;
    TimelineStrip* strip = nullptr;

    // `edit` changes the project before it is stored and before the model is built, so its changes
    // belong to the starting state and are not an undo step. A second call in the same test sets a
    // new model and points strip at the new view, so positions must be worked out again from
    // strip.
    EditorModel& openWith(const std::function<void(Project&)>& edit, const testing::VideoSpec& clip = beeps) {
        Project p = ProjectStore::makeProject(orvana::testing::video(clip), store.root(), false);
        p.languageID = "en-US";
        p.lines = someLines();
        if (edit) edit(p);
        store.add(p);
        EditorModel& m = setModel(std::make_unique<EditorModel>(p, store, speech.services()));
        // The loop below looks at peaks() before it waits, so peaks that arrived during
        // loadAndWait need no further signal. A clip without sound passes through here too:
        // peaks() being set means the reading is done, and hasPeaks() tells whether there is
        // sound.
        QSignalSpy peaks(m.timeline(), &TimelinePart::peaksChanged);
        loadAndWait(m);
        while (!m.timeline()->peaks()) EXPECT_TRUE(peaks.wait(waitMs));
        show("timeline");
        strip = qobject_cast<TimelineStrip*>(item("timeline"));
        EXPECT_TRUE(strip);
        return m;
    }

    // The project as saved on disk, once the edits are written.
    Project saved() {
        // Without the flush the store could still hold the project from before the last edit. The
        // result is a copy, so later edits do not change it.
        model->flushSave();
        return *store.project(model->project().id);
    }

    // A point on the strip at source second t, in the blocks' band or above it.
    QPointF onBlocks(double t) const { return {strip->xAt(t), (strip->blocksTop() + strip->height()) / 2}; }
    // The waveform's middle line lies halfway between the time labels (14 px) and the blocks.
    QPointF onWave(double t) const { return {strip->xAt(t), (14 + strip->blocksTop()) / 2}; }

    // A real drag in small steps, with `modifiers` held on every move.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The moves go through mouseEvent because QTest::mouseMove takes no modifiers, and Alt has
        // to be seen during the drag and not just at the press. The sixth step lands on `to`
        // itself, so the release adds no movement.
        QTest::mousePress(window.get(), Qt::LeftButton, modifiers, at(strip, from));
        for (int i = 1; i <= 6; ++i) {
            const QPointF p = from + (to - from) * (i / 6.0);
            QTest::mouseEvent(QTest::MouseMove, window.get(), Qt::NoButton, modifiers, at(strip, p));
            settle();
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, modifiers, at(strip, to));
        settle();
    }
};

TEST_F(TimelineTest, DraggingABlocksEdgesBoundariesAndMiddleMovesItsTimesOneSavedStepEach) {
    EditorModel& m = openWith({});
    // Qt Test places the mouse on whole pixels, so a time set by a free drag is only known to
    // about a pixel. That is why such times are compared within 1.5 * px.
    const double px = strip->secondsPerPixel();
    // 1.2 s is the first line's length, 0.5 to 1.7, shared by three words of at least 8 px each on
    // average.
    ASSERT_LT(px * 8 * 3, 1.2) << "the first line's words are wide enough to show their boundaries";
    const auto before = m.project().lines;

    // `within` tells two kinds of case apart: 1.5 * px where the time follows the mouse, and 1e-9
    // where the drag runs into a limit and must stop exactly on it.
    struct Case {
        const char* what;
        QPointF from, to;
        std::function<double(const Project&)> moved;
        double expected, within;
        const char* undo;
    };
    // The limits, worked through: the first line's end is pulled to 2.4 but stops at 2, where the
    // second line starts. The third line is pulled 2.3 s later, which would end it at 6.3, so it
    // stops at the video's end. The second is pulled 1.25 s earlier, to 0.75, and stops at 1.7.
    // Edges are grabbed one pixel inside their block, and the third line at 3.6 to keep off its
    // word boundary at 3.5.
    const Case cases[] = {
        {"the second line's start, earlier", onBlocks(2) + QPointF(1, 0), onBlocks(1.85),
         [](const Project& p) { return p.lines[1].start(); }, 1.85, 1.5 * px, "Undo Move Caption Start"},
        {"the first line's end, past the second line's start", onBlocks(1.7) - QPointF(1, 0), onBlocks(2.4),
         [](const Project& p) { return p.lines[0].end(); }, 2, 1e-9, "Undo Move Caption End"},
        {"the boundary between \"one\" and \"two\"", onBlocks(0.9), onBlocks(1.1),
         [](const Project& p) { return p.lines[0].words[1].start; }, 1.1, 1.5 * px, "Undo Move Word Boundary"},
        {"the whole third line, past the end of the video", onBlocks(3.6), onBlocks(5.9),
         [](const Project& p) { return p.lines[2].end(); }, m.project().duration, 1e-9, "Undo Move Caption"},
        {"the whole second line, before the first one's end", onBlocks(2.25), onBlocks(1.0),
         [](const Project& p) { return p.lines[1].start(); }, 1.7, 1e-9, "Undo Move Caption"},
    };
    // The cases share one model, and each counts on the undo of the one before to have put the
    // lines back where its `from` point expects them.
    for (const Case& c : cases) {
        drag(c.from, c.to, Qt::AltModifier);  // no snapping
        EXPECT_NEAR(c.moved(saved()), c.expected, c.within) << c.what;
        EXPECT_EQ(m.undoText().toStdString(), c.undo) << c.what;
        m.undo();
        EXPECT_EQ(saved().lines, before) << c.what << ": one undo takes back the whole drag";
    }
    // One undo per drag has emptied the history, so the six moves within a drag left no steps of
    // their own.
    EXPECT_FALSE(m.canUndo());
}

TEST_F(TimelineTest, AStartDraggedNearAShotChangeStartsExactlyOnItUnlessAltIsHeld) {
    // The two shots meet at 2.8, which lies in the gap before the third line's start at 3, so the
    // start can be dragged there without meeting the second line.
    EditorModel& m = openWith([](Project& p) {
        p.camera.shots = {CameraShot{0, 2.8, 0.1, {}, {}}, CameraShot{2.8, 6, 0.1, {}, {}}};
    });
    const double px = strip->secondsPerPixel();
    // Released three pixels after the shot change, the start must still land on 2.8 itself, hence
    // the exact comparison.
    drag(onBlocks(3) + QPointF(1, 0), onBlocks(2.8 + 3 * px));
    EXPECT_DOUBLE_EQ(saved().lines[2].start(), 2.8);
    m.undo();
    drag(onBlocks(3) + QPointF(1, 0), onBlocks(2.8 + 3 * px), Qt::AltModifier);
    // With Alt the start stays at least 1.5 pixels away from 2.8, so this range cannot be met by a
    // snapped start.
    EXPECT_NEAR(saved().lines[2].start(), 2.8 + 3 * px, 1.5 * px);
    EXPECT_NE(saved().lines[2].start(), 2.8);
}

TEST_F(TimelineTest, TheTrimHandlesDragAndAClickOnACutKeepsIt) {
    // The cut lies after the last line's end at 4, and 4.65 is its middle.
    EditorModel& m = openWith([](Project& p) { p.cuts = {Cut{4.4, 4.9, CutKind::pause}}; });
    const Project first = m.project();
    click(strip, onWave(4.65));
    EXPECT_TRUE(saved().cuts.empty());
    EXPECT_EQ(m.undoText(), "Undo Keep Pause");

    // With the whole video in view, 6 s falls on the strip's right edge. One pixel to the left
    // keeps the press inside the strip, as one to the right does for the start handle at 0.
    drag(onWave(6) - QPointF(1, 0), onWave(5.2), Qt::AltModifier);
    EXPECT_NEAR(saved().trimEnd, 5.2, 1.5 * strip->secondsPerPixel());
    drag(onWave(0) + QPointF(1, 0), onWave(0.7), Qt::AltModifier);
    EXPECT_NEAR(saved().trimStart, 0.7, 1.5 * strip->secondsPerPixel());
    EXPECT_EQ(m.undoText(), "Undo Trim");
    // Two drags make two steps even though both are trims. The kept pause is an older step and
    // stays in place.
    m.undo();
    m.undo();
    EXPECT_EQ(saved().trimEnd, first.trimEnd);
    EXPECT_EQ(saved().trimStart, first.trimStart);
}

TEST_F(TimelineTest, AClickSeeksAndSelectsTheLineTheKeysMoveOneFrameAStepMergedWhileHeld) {
    EditorModel& m = openWith({});
    click(strip, onBlocks(2.25));
    EXPECT_NEAR(m.playback()->time(), 2.25, 1.5 * strip->secondsPerPixel());
    EXPECT_EQ(m.playback()->currentLineIndexValue(), 1) << "the list's current line is the timeline's";
    EXPECT_TRUE(strip->hasActiveFocus());
    EXPECT_EQ(strip->selectedLineID().toStdString(), m.project().lines[1].id.text());
    EXPECT_EQ(accessibleName(strip), "Timeline");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(strip);
    ASSERT_TRUE(a);
    // The description counts lines from 1, while currentLineIndexValue() counts from 0. Only the
    // whole seconds of the time are checked below, as the fraction depends on the pixel clicked.
    EXPECT_TRUE(a->text(QAccessible::Description).endsWith(", line 2 of 3: four")) << a->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(a->text(QAccessible::Description).startsWith("0:02.")) << a->text(QAccessible::Description).toStdString();

    const double frame = m.timeline()->frameSeconds();
    // Alt with an arrow moves the start, Shift added moves the end, and Control added moves both,
    // so the line keeps its length of 0.5 s.
    struct Case {
        Qt::KeyboardModifiers mods;
        Qt::Key key;
        double start, end;  // the second line's, after three presses
        const char* undo;
    } cases[] = {
        {Qt::AltModifier, Qt::Key_Left, 2 - 3 * frame, 2.5, "Undo Move Caption Start"},
        {Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Right, 2, 2.5 + 3 * frame, "Undo Move Caption End"},
        {Qt::AltModifier | Qt::ControlModifier, Qt::Key_Right, 2 + 3 * frame, 2.5 + 3 * frame, "Undo Move Caption"},
    };
    for (const Case& c : cases) {
        // Several presses with a single release stand for a held key. If each press were its own
        // undo step, the one undo below would leave the line two frames off.
        for (int i = 0; i < 3; ++i) QTest::keyPress(window.get(), c.key, c.mods);
        QTest::keyRelease(window.get(), c.key, c.mods);
        settle();
        const Project p = saved();
        EXPECT_NEAR(p.lines[1].start(), c.start, 1e-9) << c.undo;
        EXPECT_NEAR(p.lines[1].end(), c.end, 1e-9) << c.undo;
        EXPECT_EQ(m.undoText().toStdString(), c.undo);
        m.undo();
        EXPECT_NEAR(m.project().lines[1].start(), 2, 1e-9) << c.undo << ": the held key was one step";
        EXPECT_NEAR(m.project().lines[1].end(), 2.5, 1e-9) << c.undo;
    }
}

TEST_F(TimelineTest, CtrlWheelZoomsAroundThePointerDownToAFramePerPixelAndTheWheelScrolls) {
    // 40 s over the strip's 400 or so pixels: a tenth of a second a pixel, three frames.
    EditorModel& m = openWith({}, {.width = 160, .height = 120, .seconds = 40});
    const double whole = strip->secondsPerPixel();
    EXPECT_NEAR(whole * strip->width(), m.project().duration, 1e-6) << "the whole video in view at first";
    // This point is fixed in the strip's pixels at the first zoom level, so after zooming
    // timeAt(pointer.x()) shows whether the view has slid.
    const QPointF pointer = onWave(2);
    // The event is built by hand to carry the modifiers and an angle delta, where 120 is one notch
    // of a common wheel. It goes to the window, which passes it to the item under the pointer.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        const QPointF scene = strip->mapToScene(pointer);
        QWheelEvent e(scene, scene, QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window.get(), &e);
        settle();
    };
    wheel(240, Qt::ControlModifier);
    EXPECT_NEAR(strip->secondsPerPixel(), whole / 2, whole * 1e-6);
    EXPECT_NEAR(strip->timeAt(pointer.x()), 2, whole * 1e-3) << "the moment under the pointer stays there";
    // Two notches halve the seconds per pixel, so six more turns would reach 1/128 of `whole`, far
    // below a frame. The zoom has to stop at its limit.
    for (int i = 0; i < 6; ++i) wheel(240, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(strip->secondsPerPixel(), m.timeline()->frameSeconds()) << "no closer than a frame per pixel";

    const double start = strip->viewStart();
    wheel(-120, Qt::NoModifier);
    EXPECT_GT(strip->viewStart(), start);
    // Far more turns than were made inwards, so both the zoom and the scrolled start have to be
    // brought back to the whole video.
    for (int i = 0; i < 30; ++i) wheel(-240, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(strip->secondsPerPixel(), whole) << "no further than the whole video";
    EXPECT_EQ(strip->viewStart(), 0);
}

TEST_F(TimelineTest, TheStripDrawsTheSoundBlocksCutsAndTrimAndAVideoWithoutSoundStillEdits) {
    EditorModel& m = openWith([](Project& p) {
        p.cuts = {Cut{4.4, 4.9, CutKind::pause}};
        p.trimEnd = 5.5;
    });
    ASSERT_TRUE(m.timeline()->hasPeaks());
    const QImage shot = window->grabWindow();
    screenshot("timeline");
    // Scene coordinates are used directly as image pixels, which holds at a device pixel ratio of
    // 1.
    auto pixel = [&](QPointF local) { return shot.pixelColor(strip->mapToScene(local).toPoint()); };
    const QColor base = strip->property("baseColour").value<QColor>();
    auto differs = [&](QColor c) {
        return std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) + std::abs(c.blue() - base.blue()) > 30;
    };
    // A beep's middle has a waveform line through the band's middle; the silence after it has none.
    EXPECT_TRUE(differs(pixel(onWave(0.25)))) << "the sound";
    // The beep fills 0 to 0.5 s of every 2, so 0.25 is within it and 1.25 is not.
    EXPECT_FALSE(differs(pixel(onWave(1.25)))) << "the silence";
    EXPECT_TRUE(differs(pixel(onBlocks(2.25) + QPointF(0, 8)))) << "a block";
    EXPECT_FALSE(differs(pixel(onBlocks(2.75)))) << "between blocks";
    // 4.65 is also in a silent stretch, so no waveform line mixes with the shading.
    EXPECT_GT(pixel(onWave(4.65)).red(), pixel(onWave(4.65)).green() + 20) << "the cut is shaded red";
    // Both points lie between or after the blocks, so only the dimming past 5.5 can tell them
    // apart.
    EXPECT_LT(pixel(onBlocks(5.75)).lightness(), pixel(onBlocks(2.75)).lightness()) << "past the trim is dimmed";

    // Without sound: no waveform, and the blocks still move.
    testing::VideoSpec silent = beeps;
    silent.audio = false;
    EditorModel& quiet = openWith({}, silent);
    EXPECT_FALSE(quiet.timeline()->hasPeaks());
    // Moved by 0.3 s, the second line runs from 2.3 to 2.8 and stays clear of the third at 3.
    drag(onBlocks(2.25), onBlocks(2.55), Qt::AltModifier);
    EXPECT_NEAR(saved().lines[1].start(), 2.3, 1.5 * strip->secondsPerPixel());

    // Without lines: the sound and the trim, and a click still seeks.
    EditorModel& empty = openWith([](Project& p) { p.lines.clear(); });
    click(strip, onBlocks(3));
    EXPECT_NEAR(empty.playback()->time(), 3, 1.5 * strip->secondsPerPixel());
    EXPECT_TRUE(accessibleName(strip) == "Timeline");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(strip);
    // The first six characters are the time, such as "0:03." and one more digit. With no lines the
    // count takes the place of "line n of m".
    EXPECT_EQ(a->text(QAccessible::Description).toStdString().substr(6), ", 0 caption lines");
}

}  // namespace
}  // namespace orvana
