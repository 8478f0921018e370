// The preview pane and the captions, style and format tabs, loaded from the
// Orvana.Inspector module into an offscreen window over a real EditorModel
// and driven with real mouse and key events. Any QML warning fails the test.
#include "ui/inspector_support.h"

#include <QtQml/qqmlextensionplugin.h>

// Pulls the statically linked QML module into the test binary. Nothing else here refers to the
// plugin's symbols, so the linker could drop it and the views' types would not be registered. The
// macro defines symbols at global scope, so it must stay outside the namespaces below.
Q_IMPORT_QML_PLUGIN(Orvana_InspectorPlugin)

#include "model/builder.h"
#include "model/placement.h"
#include "support/scripted_speech.h"
#include "video/export.h"
#include "support/words.h"
#include "ui/inspector/view_helper.h"

#include <QClipboard>
#include <QFile>
#include <QFont>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <set>


namespace orvana {
namespace {

using testing::word;
using namespace orvana::testing::ui;

// Lines for a project: "one two three" 0.5…1.7, "four" 2…2.5, "five six" 3…4.
std::vector<CaptionLine> someLines() {
    // The tests depend on the gaps between these lines: 0.3 s of free time after the first (1.7 to
    // 2) and 0.5 s after the second (2.5 to 3). "four" can be moved 0.1 s earlier without touching
    // its neighbour, and re-timing it has the span 1.7 to 3.0 to work in. The word counts 3, 1 and
    // 2 decide which menu items each row offers.
    CaptionLine a, b, c;
    a.words = {word("one", 0.5, 0.9), word("two", 0.9, 1.3), word("three", 1.3, 1.7)};
    b.words = {word("four", 2, 2.5)};
    // The last argument gives "five" its emphasis, the only emphasised word in the set. The menu
    // tests need one word that starts out emphasised, to see it checked and to switch it off.
    c.words = {word("five", 3, 3.5, true), word("six", 3.5, 4)};
    return {a, b, c};
}

// A speech engine the test drives: transcribe() reports, then waits until
// the test releases it (or the job is stopped) and returns `words`.
// The inspector's scripted speech says three words.
struct ScriptedSpeech : testing::ScriptedSpeech {
    // The last word ends at 1.6, inside the 2 s of the default video, and three words fit on one
    // caption line. That is why the tests that make captions expect the single row "hello there
    // again".
    ScriptedSpeech() { words = {word("hello", 0.2, 0.6), word("there", 0.6, 1.0), word("again", 1.2, 1.6)}; }
};

// Each test builds a project, hands it to one of the open functions and loads a view by name with
// show(). Controls are then looked up by objectName: find() gives null for an object that does not
// exist, and shown() gives null unless it is visible, so absence is tested with those two.
// Pointers belong to the view they were found in and are looked up again after another show().
class InspectorTest : public ViewTest {
protected:
    // The engine behind every model made by open(). A job reports its progress and then waits for
    // release(), so a test can examine the half-way state for as long as it likes and must call
    // release() before it expects any captions.
    ScriptedSpeech speech;

    // Ownership of the model passes to setModel(), and the test works through the reference that
    // comes back. Tests that loop over cases call this once per case and take the new reference
    // each time.
    EditorModel& open(Project p) {
        return setModel(std::make_unique<EditorModel>(std::move(p), store, speech.services()));
    }
    // With the default spec the video is 2 s long, 4:3, and shown on a vertical 720 × 1280 canvas.
    // The time readout, the aspect checks and the positions of the black bars in the tests below
    // rely on those values.
    EditorModel& openVideo(const testing::VideoSpec& spec = {}) { return open(newProject(spec)); }
    // A project value that was never a file, for lengths ffmpeg does not make.
    EditorModel& openLength(double duration, double start, double end) {
        // Only the lengths are set, all in seconds of the source video. There is no file behind
        // such a project, so the tests that use it never call loadAndWait() and check just the
        // controls that work from the numbers alone.
        Project p;
        p.duration = duration;
        p.trimStart = start;
        p.trimEnd = end;
        return open(p);
    }
};

// --- preview pane ----------------------------------------------------------------

TEST_F(InspectorTest, DraggingOnThePreviewPlacesTheCaptionsWithinTheLimits) {
    EditorModel& m = openVideo();
    loadAndWait(m);
    show("preview");
    QQuickItem* picture = item("preview");
    ASSERT_TRUE(picture->isVisible());
    // The caption position is a share of the picture's height, so the laid-out height is needed to
    // turn pixels into the expected value: a pointer at 0.3 h should give 0.3. It has to be read
    // after the load, once the picture is visible.
    const double h = picture->height();
    const double x = picture->width() / 2;

    // The caption position is held within 0.05 and 0.95. A drag to pixel 0 would give 0 and is
    // raised to 0.05; one to h, or 40 px below it, is lowered to 0.95. The bottom cases also go
    // far enough to pass the stop at the apps' text, which has its own test.
    struct Case {
        double from, to, y;
    } cases[] = {
        {h / 2, 0, 0.05},           // the very top
        {h / 2, h, 0.95},           // the very bottom
        {h / 2, h + 40, 0.95},      // beyond the picture
        {h / 2, h * 0.3, 0.3},      // anywhere between: the pointer's height
    };
    for (const Case& c : cases) {
        // Every case starts with the captions at 0.5, the height where the pointer is pressed, so
        // that no case inherits the result of the one before it and the captions do not have to
        // jump to the pointer.
        m.look()->setStyleY(0.5);
        press(picture, {x, c.from});
        // The drag is made in two moves, as a real pointer would report it: the half-way move is
        // already beyond the distance that separates a drag from a tap, and the second one reaches
        // the target.
        moveTo(picture, {x, (c.from + c.to) / 2});
        moveTo(picture, {x, c.to});
        release(picture, {x, c.to});
        EXPECT_NEAR(m.look()->styleY(), c.y, 1 / h) << "to " << c.to << " of " << h;  // the pointer is on whole pixels
        EXPECT_FALSE(m.playback()->playing()) << "a drag is not a tap";
    }

    // Less than 6 px is no drag: the captions stay, and it is a tap.
    m.look()->setStyleY(0.5);
    // The pointer travels 3 px across and 4 px up, which is 5 px in a straight line and so under
    // the limit of 6. The position is compared exactly because a tap must not write it at all, and
    // playback starts because a tap toggles it.
    press(picture, {x, h / 2});
    moveTo(picture, {x + 3, h / 2 - 4});
    release(picture, {x + 3, h / 2 - 4});
    EXPECT_EQ(m.look()->styleY(), 0.5);
    EXPECT_TRUE(m.playback()->playing());
    click(picture);
    EXPECT_FALSE(m.playback()->playing());
}

// With Fill following the speaker, a sideways drag on the preview places
// the picture for the shot on screen (one step for the whole drag), a
// drag up or down still moves the captions, and "Reset to automatic" gives
// the shot back to the path. The switch is for Fill only.
TEST_F(InspectorTest, DraggingThePictureSidewaysPlacesTheCropForTheShot) {
    Project p = newProject({.width = 640, .height = 360});  // wide, made vertical: 0.316 of it shows
    p.fill = FillMode::fill;
    // Two shots of 1 s cover the 2 s video. The play head stays at 0, so the first is the one on
    // screen, and the second is there to prove that placing the picture touches no other shot.
    p.camera.shots = {CameraShot{0, 1, 0.1, {}, std::nullopt}, CameraShot{1, 2, 0.1, {}, std::nullopt}};
    store.save(p);
    EditorModel& m = open(p);
    loadAndWait(m);
    ASSERT_TRUE(m.format()->canPlacePicture());
    // The share of the source width that the canvas shows. Filling scales the height from 360 to
    // 1280, which makes the picture 640 × 1280 / 360 = 2275.6 wide, and 720 of that is visible:
    // 0.316. A pointer distance as a share of the preview's width is multiplied by this to get a
    // distance in the source.
    const double crop = 720.0 / (640 * 1280.0 / 360);

    show("format");
    QQuickItem* toggle = item("followFaces");
    EXPECT_EQ(accessibleName(toggle), "Keep the speaker in frame");
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_TRUE(item("placeHint")->isVisible());
    EXPECT_FALSE(item("resetPicture")->isVisible());

    show("preview");
    QQuickItem* picture = item("preview");
    const double w = picture->width(), h = picture->height();
    const double y = m.look()->styleY();
    // The pointer also drifts 3 px down while it goes 60 px right. The drag has to be taken as
    // sideways from its main direction and stay so, which is why the caption position is compared
    // exactly further down.
    press(picture, {w / 2, h / 2});
    moveTo(picture, {w / 2 + 20, h / 2 + 2});
    moveTo(picture, {w / 2 + 40, h / 2 + 3});
    moveTo(picture, {w / 2 + 60, h / 2 + 3});
    release(picture, {w / 2 + 60, h / 2 + 3});
    const auto& first = m.project().camera.shots.front();
    ASSERT_TRUE(first.manual);
    // Moving the picture to the right shows more of its left side, so the centre of the crop goes
    // down. On a preview 300 px wide, 60 px is 0.2 of the width, and 0.2 × 0.316 = 0.063 puts the
    // centre at 0.437. The tolerance allows for the pointer being on whole pixels.
    EXPECT_NEAR(*first.manual, 0.5 - 60 / w * crop, 1.5e-3) << "the picture moved right with the pointer";
    EXPECT_FALSE(m.project().camera.shots.back().manual) << "only the shot on screen";
    EXPECT_EQ(m.look()->styleY(), y) << "the captions stay";
    EXPECT_FALSE(m.playback()->playing()) << "a drag is not a tap";
    EXPECT_EQ(m.undoText(), "Undo Place the Picture");
    EXPECT_NEAR(m.format()->pictureCentre(), *first.manual, 1e-9);

    // A drag up or down moves the captions, not the picture.
    const auto placed = m.project().camera;
    // This time the pointer drifts 3 px sideways during a long upward drag. Comparing the whole
    // camera with the copy taken before shows that the drift changed no shot.
    press(picture, {w / 2, h / 2});
    moveTo(picture, {w / 2 + 3, h * 0.3});
    release(picture, {w / 2 + 3, h * 0.3});
    EXPECT_NEAR(m.look()->styleY(), 0.3, 1.5 / h);
    EXPECT_EQ(m.project().camera, placed);
    // Takes back the caption move so that the placement is the newest step again. The undo checks
    // below count on that order: the first undo after the reset restores the placement, and the
    // next one restores the automatic camera.
    m.undo();

    show("format");
    QQuickItem* reset = item("resetPicture");
    ASSERT_TRUE(reset->isVisible());
    EXPECT_EQ(accessibleName(reset), "Reset to automatic");
    EXPECT_FALSE(item("placeHint")->isVisible());
    click(reset);
    EXPECT_FALSE(m.project().camera.shots.front().manual);
    EXPECT_FALSE(reset->isVisible());
    m.undo();
    EXPECT_EQ(m.project().camera, placed) << "the reset is one step";
    m.undo();
    EXPECT_EQ(m.project().camera, p.camera) << "the whole drag is one step";

    // Fit and blurred fill show the whole picture: nothing to follow or place.
    m.format()->setFill("fit");
    // Looked up again because the earlier pointer came from the format view that was shown before
    // the preview.
    toggle = item("followFaces");
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(m.format()->canPlacePicture());
    m.format()->setFill("fill");
    // With Fill back on, the switch is enabled again and still on, so this click turns it off.
    // Placing the picture needs both conditions, Fill and following, and the check after it shows
    // that Fill alone is not enough.
    click(toggle);
    EXPECT_FALSE(m.format()->followFaces());
    EXPECT_FALSE(m.format()->canPlacePicture());
    EXPECT_EQ(m.undoText(), "Undo Keep the Speaker in Frame");
}

TEST_F(InspectorTest, TheAppButtonsAreaIsShadedOnThePreviewOnlyAndNeverExported) {
    // Fit on a vertical canvas: black bars above and below the 4:3 picture.
    Project p = newProject();
    p.fill = FillMode::fit;
    store.save(p);
    EditorModel& m = open(p);
    loadAndWait(m);

    show("style");
    QQuickItem* toggle = item("showAppButtons");
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_EQ(accessibleName(toggle), "Show app buttons area");
    EXPECT_FALSE(toggle->property("checked").toBool());
    click(toggle);
    EXPECT_TRUE(m.look()->showAppButtons());

    // The preview, as the window draws it, at a point of the bottom band
    // (over a bar) and of the right column (over the picture).
    auto colours = [&] {
        // Loads the preview anew on each call, because the switch lives in the style view and the
        // first call arrives from there. The lambda is called once with the area on and once with
        // it off, and the two samples are compared.
        show("preview");
        QQuickItem* picture = item("preview");
        // The colours are read from what the window really drew, not from properties. Scene
        // coordinates are used directly as image pixels, which holds at a device pixel ratio of 1.
        const QImage shot = window->grabWindow();
        const QPointF origin = picture->mapToScene({0, 0});
        auto at = [&](double fx, double fy) {
            return shot.pixelColor(QPoint(int(origin.x() + fx * picture->width()), int(origin.y() + fy * picture->height())));
        };
        // A 4:3 picture fitted to a width of 720 is 540 high, so on a canvas of 1280 it covers
        // heights from 0.29 to 0.71. A height of 0.92 is therefore in the lower bar, and 0.6 is on
        // the video itself.
        return std::pair{at(0.3, 0.92), at(0.95, 0.6)};
    };
    const auto [bandOn, columnOn] = colours();
    EXPECT_TRUE(item("appButtonsArea")->isVisible());
    m.look()->setShowAppButtons(false);
    const auto [bandOff, columnOff] = colours();
    EXPECT_FALSE(item("appButtonsArea")->isVisible());
    // The bar is black without shading, so it can be tested against a fixed value. The column lies
    // over the video, whose own colour is not known here, so it is only compared with the same
    // point unshaded.
    EXPECT_LT(bandOff.red(), 10) << "a black bar without the shading";
    EXPECT_GT(bandOn.red(), bandOff.red() + 40);
    EXPECT_GT(columnOn.red(), columnOff.red() + 20);

    // An exported frame with the area shown is the video and nothing else.
    m.look()->setShowAppButtons(true);
    // Goes through the export's own frame composition while the switch is on, so a leak of the
    // shading into the video would show up here even if the preview looked right.
    PixelBuffer frame = VideoPipeline::composeFrame(m.project(), m.videoFile(), 0.5, 720);
    // The same point as the preview's band sample, worked out as row times width plus column. In a
    // frame of 720 × 1280 that is row 1177 and column 216. The mask below drops the top byte, so
    // only the three colour bytes have to be zero.
    const std::uint32_t band = frame.pixels[std::size_t(0.92 * frame.height) * std::size_t(frame.width) +
                                            std::size_t(0.3 * frame.width)];
    EXPECT_EQ(band & 0xFFFFFFu, 0u) << "black, not shaded";

    // Another shape: no switch, no shading.
    m.format()->setAspect("wide");
    // The switch is still on at this point, so what hides the shading is the shape alone. For a
    // shape without such an area the property holds no value, and both the preview and the style
    // tab follow from that.
    EXPECT_TRUE(waitUntil([&] { return !m.look()->property("appButtonsArea").isValid(); }));
    show("style");
    EXPECT_FALSE(item("showAppButtons")->isVisible());
    show("preview");
    EXPECT_FALSE(item("appButtonsArea")->isVisible());
}

TEST_F(InspectorTest, DraggingTowardsTheAppsTextStopsAtItsEdgeUntilDraggedWellPast) {
    EditorModel& m = openVideo();
    loadAndWait(m);
    show("preview");
    QQuickItem* picture = item("preview");
    const double h = picture->height(), x = picture->width() / 2;
    // The style position is the middle of the caption, and the apps' text begins at 0.8 of the
    // height. The lowest place that keeps clear of it is therefore half of the tallest caption
    // above 0.8: with a caption 0.1 tall, that would be 0.75.
    const double stop = 0.8 - m.look()->tallestCaption() / 2;

    m.look()->setStyleY(0.5);
    press(picture, {x, h / 2});
    moveTo(picture, {x, h * 0.6});
    // The pointer is 0.04 past the edge, which must stay below passDistance for this check to mean
    // anything. The captions are snapped to the edge, so the value is compared almost exactly
    // rather than to within a pixel.
    moveTo(picture, {x, h * (stop + 0.04)});
    EXPECT_NEAR(m.look()->styleY(), stop, 1e-9) << "held at the edge";
    // Once the pointer is more than passDistance beyond the edge, the captions leave it and follow
    // the pointer again. The tolerance is back to pixels here, because the value now comes from
    // the pointer.
    moveTo(picture, {x, h * (stop + CaptionPlacement::passDistance + 0.03)});
    EXPECT_NEAR(m.look()->styleY(), stop + CaptionPlacement::passDistance + 0.03, 1.5 / h) << "dragged on past it on purpose";
    release(picture, {x, h * (stop + CaptionPlacement::passDistance + 0.03)});
    EXPECT_EQ(m.undoText(), "Undo Position") << "one step";
}

TEST_F(InspectorTest, ThePictureHasTheCanvasShapeAndTheControlsFollowTheModel) {
    EditorModel& m = openVideo();
    show("preview");
    // Preparing: the busy indicator, no picture, disabled controls.
    EXPECT_TRUE(item("previewBusy")->isVisible());
    // The view is shown before loadAndWait() on purpose: this is the only moment when the model
    // exists and the video is not ready yet.
    EXPECT_FALSE(item("preview")->isVisible());
    EXPECT_FALSE(item("playPause")->isEnabled());
    EXPECT_FALSE(item("position")->isEnabled());

    loadAndWait(m);
    QQuickItem* picture = item("preview");
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(item("previewBusy")->isVisible());
    EXPECT_NEAR(picture->width() / picture->height(), 720.0 / 1280.0, 0.01);
    EXPECT_EQ(item("timeReadout")->property("text").toString(), "0:00 / 0:02");
    EXPECT_EQ(accessibleName(item("playPause")), "Play");
    click(item("playPause"));
    EXPECT_TRUE(m.playback()->playing());
    EXPECT_EQ(accessibleName(item("playPause")), "Pause");
    click(item("playPause"));

    // The slider seeks on every movement.
    QQuickItem* slider = item("position");
    // Two pixels from the right end is nearly the full range of the 2 s video, so the time has to
    // be close to 2. The bound of 1.8 leaves room for the width of the handle.
    click(slider, slider->width() - 2, slider->height() / 2);
    EXPECT_GT(m.playback()->time(), 1.8);

    // Resizing: the picture follows at once, still 9:16 and inside.
    window->resize(300, 500);
    QCoreApplication::processEvents();
    EXPECT_LE(picture->height(), 500);
    EXPECT_NEAR(picture->width() / picture->height(), 720.0 / 1280.0, 0.01);
}

// While the video's quick-to-seek copy is made, a quiet line says how far
// it is; once it is ready the line empties and the picture keeps its size.
TEST_F(InspectorTest, APreviewCopyInTheMakingShowsAQuietLineThatLeavesThePictureWhereItWas) {
    testing::TempDir cache;
    PreviewMediaQueue queue{std::filesystem::path(cache.path())};
    // The fixture's services are copied and given a queue of the test's own with an empty cache
    // directory. A copy left by an earlier run would make the preparing line disappear before it
    // could be seen.
    auto services = speech.services();
    services.previewMedia = &queue;
    EditorModel& m =
        setModel(std::make_unique<EditorModel>(newProject({.width = 1280, .height = 720, .seconds = 20}), store, services));
    show("preview");
    // The spy is attached before the load starts the work, so a copy that finishes early is
    // recorded and the assertion below can say so, instead of the test waiting for a signal that
    // has already gone by.
    QSignalSpy finished(&queue, &PreviewMediaQueue::finished);
    loadAndWait(m);
    QQuickItem* line = item("previewPreparing");
    QQuickItem* picture = item("preview");
    // The geometry is taken while the line still has text and compared after it has emptied. Equal
    // rectangles mean that the line keeps its space when empty and does not shift the picture.
    const QRectF before(picture->x(), picture->y(), picture->width(), picture->height());
    ASSERT_TRUE(finished.isEmpty()) << "made before it could be seen";
    EXPECT_TRUE(line->property("text").toString().startsWith(QString::fromUtf8("Preparing smooth playback… ")));
    EXPECT_TRUE(line->property("text").toString().endsWith(" %"));
    ASSERT_TRUE(finished.wait(120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->property("text").toString().isEmpty(); }, 5000));
    EXPECT_EQ(QRectF(picture->x(), picture->y(), picture->width(), picture->height()), before);
    EXPECT_FALSE(m.playback()->player()->pictures().empty());
}

TEST_F(InspectorTest, AnErrorReplacesThePictureAndDisablesTheControls) {
    EditorModel& m = openVideo();
    show("preview");
    // The video is never loaded in this test, so the view would otherwise be showing the busy
    // indicator. The error has to win over that state, which is what the check on the indicator
    // covers.
    m.setErrorText(std::string("This video can't be read."));
    QQuickItem* error = item("previewError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), "This video can't be read.");
    EXPECT_FALSE(item("previewBusy")->isVisible());
    EXPECT_FALSE(item("preview")->isVisible());
    EXPECT_FALSE(item("playPause")->isEnabled());
}

// Cuts that remove all of the trim (a trim narrowed onto a cut): the
// preview shows that there is nothing to play and plays nothing, rather
// than the trim the cuts took away.
TEST_F(InspectorTest, CutsThatRemoveTheWholeTrimLeaveNothingToPlay) {
    Project p = newProject({.seconds = 3});
    p.cuts = {{0.5, 2.5, CutKind::pause}};
    store.save(p);
    EditorModel& m = open(p);
    loadAndWait(m);
    show("preview");
    EXPECT_FALSE(item("previewNothing")->isVisible());
    // The cut runs from 0.5 to 2.5, so before this the output still has 1 s, half at each end of
    // the 3 s video. The new trim of 1.0 to 2.0 lies wholly inside the cut, which leaves an output
    // length of 0.
    m.format()->setTrim(1.0, 2.0);
    EXPECT_TRUE(m.format()->outputEmpty());
    EXPECT_DOUBLE_EQ(m.format()->outputLength(), 0);
    QQuickItem* note = item("previewNothing");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(accessibleName(note),
              "Nothing to play: the cuts remove all of the trimmed video. Keep a cut or widen the trim.");
    EXPECT_FALSE(item("playPause")->isEnabled());
    // Called on the part itself because a disabled button only blocks the mouse. The refusal to
    // play an empty output has to be in the model, and the player's rate shows that nothing was
    // started underneath.
    m.playback()->togglePlay();  // Space, or a tap on the picture
    EXPECT_FALSE(m.playback()->playing());
    EXPECT_EQ(m.playback()->player()->rate(), 0);

    m.undo();  // the trim back: the cut no longer covers it
    EXPECT_FALSE(m.format()->outputEmpty());
    EXPECT_FALSE(item("previewNothing")->isVisible());
    EXPECT_TRUE(item("playPause")->isEnabled());
}

TEST_F(InspectorTest, TheSliderRunsToAtLeastATenthOfASecond) {
    // The slider's end is the trimmed length, but at least 0.1. A trim of 0.05 s or of nothing
    // still gives 0.1, so the slider never has an empty range, while a 10 s video trimmed to 2 to
    // 8 gives 6.
    struct Case {
        double duration, start, end, sliderEnd;
    } cases[] = {{0.05, 0, 0.05, 0.1}, {0, 0, 0, 0.1}, {10, 2, 8, 6}};
    for (const Case& c : cases) {
        openLength(c.duration, c.start, c.end);
        show("preview");
        EXPECT_NEAR(item("position")->property("to").toDouble(), c.sliderEnd, 1e-9) << c.duration;
    }
}

TEST_F(InspectorTest, SpacePlaysAndArrowsStepByAFrameUnlessAFieldTakesTheKey) {
    EditorModel& m = openVideo();
    loadAndWait(m);
    show("preview");
    key(Qt::Key_Space);
    EXPECT_TRUE(m.playback()->playing());
    key(Qt::Key_Space);
    EXPECT_FALSE(m.playback()->playing());

    // Steps are one frame at 30 per second. From 1.0 the right arrow gives 1.0333, and two left
    // arrows from there give 0.9667, one frame before the start.
    m.playback()->seek(1.0);
    key(Qt::Key_Right);
    EXPECT_NEAR(m.playback()->time(), 1.0 + 1.0 / 30, 1e-9);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_NEAR(m.playback()->time(), 1.0 - 1.0 / 30, 1e-9);

    // Playing: the arrows leave the play head to the player.
    m.playback()->togglePlay();
    const double before = m.playback()->time();
    key(Qt::Key_Right);
    // A frame step would add 0.0333 at once. The bound is half of that, so the small advance of
    // normal playback between the two readings passes and a step does not.
    EXPECT_LT(m.playback()->time() - before, 1.0 / 60);
    m.playback()->togglePlay();
}

TEST_F(InspectorTest, SpaceInACaptionFieldTypesASpace) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    EditorModel& m = open(p);
    loadAndWait(m);
    show("screen");  // the preview pane above the captions tab
    // The video is loaded and both panes are shown, so Space really could start playback here. The
    // click gives the field the focus, and the field then has to get the key before the preview's
    // shortcut does.
    click(item("line-1"));
    key(Qt::Key_End);
    key(Qt::Key_Space);
    EXPECT_FALSE(m.playback()->playing());
    EXPECT_EQ(item("line-1")->property("text").toString(), "four ");
}

// --- captions tab ----------------------------------------------------------------

TEST_F(InspectorTest, MakeCaptionsFillsTheRowsAndTheSecondPressAsksFirst) {
    EditorModel& m = openVideo();
    loadAndWait(m);
    show("captions");
    QQuickItem* make = item("makeCaptions");
    EXPECT_EQ(make->property("text").toString(), "Make captions");
    EXPECT_EQ(item("language")->property("currentText").toString(), "English (United States)");
    EXPECT_EQ(find("line-0"), nullptr);

    click(make);
    // The job runs apart from the interface, so the change of buttons is waited for. The engine
    // holds at one half until release(), which makes the text with 50 % a stable state and not one
    // the test has to catch in passing.
    EXPECT_TRUE(waitUntil([&] { return shown("stopCaptions") != nullptr; }));
    EXPECT_FALSE(item("makeCaptions")->isVisible());
    EXPECT_TRUE(waitUntil([&] { return item("captionStatus")->property("text").toString() == "Listening… 50 %"; }));
    // A recognition can also be stopped keeping what it heard.
    EXPECT_TRUE(item("stopKeeping")->isVisible());
    EXPECT_EQ(item("stopKeeping")->property("text").toString(), "Stop and keep what's done");
    speech.release();
    EXPECT_TRUE(waitUntil([&] { return m.captions()->lineCount() > 0 && find("line-0"); }));
    EXPECT_EQ(item("line-0")->property("text").toString(), "hello there again");
    EXPECT_EQ(item("makeCaptions")->property("text").toString(), "Make captions again");
    EXPECT_TRUE(item("maxWords")->isVisible());

    // Again: it asks; cancelling makes nothing, replacing makes them anew.
    click(item("makeCaptions"));
    // Kept as a plain QObject because a Qt Quick dialog is a popup and not an item. Its opened
    // property turns true only when the opening transition is over, and visible turns false when
    // it has closed, so these two are what the tests wait for around each click.
    QObject* dialog = find("confirmRedo");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), "Make the captions again?");
    click(item("keepCaptions"));
    EXPECT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    // Still the one call from the first press. The question must come before any work is started,
    // so cancelling leaves the engine untouched and the dialog can be reused below for the other
    // answer.
    EXPECT_EQ(speech.count(&ScriptedSpeech::calls), 1);

    click(item("makeCaptions"));
    EXPECT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    click(item("replaceCaptions"));
    EXPECT_TRUE(waitUntil([&] { return speech.count(&ScriptedSpeech::calls) == 2; }));
    speech.release();
    EXPECT_TRUE(waitUntil([&] { return !m.status(); }));
}

TEST_F(InspectorTest, StopHidesTheProgressAtOnceWithoutAnError) {
    EditorModel& m = openVideo();
    loadAndWait(m);
    show("captions");
    click(item("makeCaptions"));
    EXPECT_TRUE(waitUntil([&] { return shown("stopCaptions") != nullptr; }));
    click(item("stopCaptions"));
    // Checked straight after the click, with no waiting: the controls must change when the user
    // stops, not when the job has wound down.
    EXPECT_FALSE(item("stopCaptions")->isVisible());
    EXPECT_TRUE(item("makeCaptions")->isVisible());
    EXPECT_TRUE(item("language")->isVisible());
    // Let the cancelled job end and its report arrive.
    EXPECT_TRUE(waitUntil([&] { return speech.count(&ScriptedSpeech::returned) == 1; }));
    settle();
    EXPECT_FALSE(m.errorText());
    EXPECT_FALSE(item("captionError")->isVisible());
    EXPECT_EQ(m.captions()->lineCount(), 0);
}

// --- captions from the user's script ----------------------------------------------

TEST_F(InspectorTest, AScriptPastedIntoTheDialogBecomesTheCaptions) {
    EditorModel& m = openVideo();
    loadAndWait(m);
    show("captions");
    click(item("useScript"));
    QObject* dialog = find("scriptDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_FALSE(item("scriptMake")->isEnabled()) << "nothing to time yet";

    // The text has a blank line and a double space in it, so counting line breaks or single spaces
    // would give the wrong number. Splitting at runs of white space gives 4 words, each keeping
    // its punctuation.
    QGuiApplication::clipboard()->setText("Hello there,\n\nmy  friend.");
    click(item("scriptText"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(item("scriptWords")->property("text").toString(), "4 words");
    click(item("scriptMake"));
    EXPECT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_TRUE(waitUntil([&] {
        // The job's text with its share done (the scripted aligner says one half).
        return item("captionStatus")->property("text").toString() == "Matching your script to the speech… 50 %";
    }));
    EXPECT_TRUE(item("stopCaptions")->isVisible());
    EXPECT_FALSE(item("stopKeeping")->isVisible()) << "a script's words are not heard one by one";
    // The list can be read now because the status text shows that the aligner has been called and
    // is waiting. The script's line breaks are gone, and the finished caption joins the words with
    // single spaces.
    EXPECT_EQ(speech.alignedWords, (std::vector<std::string>{"Hello", "there,", "my", "friend."}));
    speech.release();
    EXPECT_TRUE(waitUntil([&] { return !m.status() && find("line-0"); }));
    EXPECT_EQ(item("line-0")->property("text").toString(), "Hello there, my friend.");
    EXPECT_EQ(m.undoText(), "Undo Use Script");
}

TEST_F(InspectorTest, WordsForThisVideoAreSavedWithTheProjectAndCancelKeepsThem) {
    EditorModel& m = openVideo();
    loadAndWait(m);
    show("captions");
    QObject* dialog = find("wordsDialog");
    ASSERT_TRUE(dialog);
    // The order matters: the first pass saves a list, and the second edits that list and cancels.
    // The same expected value after both passes proves that the save worked and that "Dropped" was
    // discarded.
    for (const char* button : {"wordsSave", "wordsCancel"}) {
        click(item("projectWordsButton"));
        ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
        click(item("projectWords"));
        key(Qt::Key_End, Qt::ControlModifier);
        const bool save = std::string_view(button) == "wordsSave";
        if (save) typeText("Dashwood");
        key(Qt::Key_Return);
        // The spaces are typed on purpose. The one in front goes and the double one inside becomes
        // single, so the saved entry is "Kubernetes cluster", still one entry because entries are
        // separated by line breaks only.
        typeText(save ? " Kubernetes  cluster" : "Dropped");
        click(item(button));
        ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
        EXPECT_EQ(m.captions()->vocabulary(), "Dashwood\nKubernetes cluster") << button;
    }
    // The save is still the latest step, so the cancelled edit added none to the history.
    EXPECT_EQ(m.undoText(), "Undo Words for This Video");
    // Opened again, the dialog shows the project's list.
    click(item("projectWordsButton"));
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(item("projectWords")->property("text").toString(), "Dashwood\nKubernetes cluster");
    EXPECT_FALSE(item("projectWordsNote")->isVisible());
    // What English speech cannot hold is named before it is saved.
    item("projectWords")->setProperty("text", QString::fromUtf8("Dashwood\n\u05e9\u05dc\u05d5\u05dd\n\u2014"));
    settle();
    EXPECT_TRUE(item("projectWordsNote")->isVisible());
    EXPECT_EQ(item("projectWordsNote")->property("text").toString(),
              QString::fromUtf8("Left out, as they cannot be said in English (United States): \u201c\u05e9\u05dc\u05d5\u05dd\u201d, "
                                "\u201c\u2014\u201d"));
}

TEST_F(InspectorTest, AScriptAsksBeforeReplacingLinesAndCancellingKeepsTheText) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    EditorModel& m = open(p);
    loadAndWait(m);
    show("captions");
    click(item("useScript"));
    QObject* dialog = find("scriptDialog");
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    click(item("scriptText"));
    typeText("new words");
    // The project already has three lines, so this click opens the question instead of starting
    // the job. The script dialog stays open underneath until the user agrees to replace them,
    // which is what lets a cancel return to the typed text.
    click(item("scriptMake"));
    QObject* confirm = find("confirmRedo");
    ASSERT_TRUE(waitUntil([&] { return confirm->property("opened").toBool(); }));
    EXPECT_EQ(confirm->property("title").toString(), "Make the captions again?");

    click(item("keepCaptions"));
    EXPECT_TRUE(waitUntil([&] { return !confirm->property("visible").toBool(); }));
    EXPECT_TRUE(dialog->property("visible").toBool()) << "back to the script";
    EXPECT_EQ(item("scriptText")->property("text").toString(), "new words");
    EXPECT_EQ(speech.count(&ScriptedSpeech::alignCalls), 0);

    click(item("scriptMake"));
    ASSERT_TRUE(waitUntil([&] { return confirm->property("opened").toBool(); }));
    click(item("replaceCaptions"));
    EXPECT_TRUE(waitUntil([&] { return speech.count(&ScriptedSpeech::alignCalls) == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    speech.release();
    EXPECT_TRUE(waitUntil([&] { return !m.status(); }));
    EXPECT_EQ(QString::fromStdString(m.project().lines.at(0).text()), "new words");
    // One line where there were three: the script replaces the old captions and is not added to
    // them.
    EXPECT_EQ(m.captions()->lineCount(), 1);
}

TEST_F(InspectorTest, AScriptFileIsReadAsUtf8TextOrRefusedWithAReason) {
    const QString notText = "This file isn't plain text. Choose a text file saved as UTF-8.";
    const QString tooLarge = "This file is too large for a script. Choose a text file under 1 MB.";
    // The limit itself is still accepted. This text has exactly that many bytes, and the next case
    // adds one more, so the pair pins down the boundary.
    const QByteArray atLimit(ViewHelper::scriptFileLimit, 'a');
    // An accepted file loses its byte-order mark but keeps its final line break. The lone byte E9
    // is an unfinished sequence in UTF-8 and is refused. The case with NUL bytes gives its length
    // of 10 explicitly, since a plain string literal would end at the first NUL.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text, error;
    } cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "Caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve\n", QString::fromUtf8("Café — naïve\n"), {}},
        {"at the limit", atLimit, QString::fromLatin1(atLimit), {}},
        {"past the limit", atLimit + "a", {}, tooLarge},
        {"Latin-1", "caf\xE9", {}, notText},
        {"with NUL bytes", QByteArray("PK\x03\x04\0\0text", 10), {}, notText},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        const QString path = QString::fromStdString(dir.path()) + "/script.txt";
        QFile file(path);
        // All cases write to the same path, so the file is truncated each time; otherwise a short
        // case would keep the tail of the long one before it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const QVariantMap read = ViewHelper::readScriptFile(QUrl::fromLocalFile(path));
        EXPECT_EQ(read.value("text").toString(), c.text) << c.name;
        EXPECT_EQ(read.value("error").toString(), c.error) << c.name;
    }
    const QVariantMap missing = ViewHelper::readScriptFile(QUrl::fromLocalFile(QString::fromStdString(dir.path()) + "/none.txt"));
    EXPECT_TRUE(missing.value("error").toString().startsWith("This file can't be read: ")) << missing.value("error").toString().toStdString();
    // A file that could not be opened gives a result without a text entry at all, so a caller can
    // tell it from an empty script.
    EXPECT_FALSE(missing.contains("text"));
}

TEST_F(InspectorTest, TheRowMenuReTimesItsLineAndNothingStartsAnotherJobMeanwhile) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    EditorModel& m = open(p);
    loadAndWait(m);
    show("captions");
    openRowMenu(1);
    click(item("retime"));
    EXPECT_TRUE(waitUntil([&] { return speech.count(&ScriptedSpeech::alignCalls) == 1; }));
    EXPECT_EQ(speech.alignedWords, std::vector<std::string>{"four"});
    ASSERT_TRUE(speech.alignedWithin);
    // The aligner may place "four" anywhere from the end of the line before (1.7) to the start of
    // the line after (3.0), not just within its old times of 2 to 2.5. Keeping to that span is
    // what stops the lines from overlapping.
    EXPECT_EQ(*speech.alignedWithin, (ScriptAligner::Span{1.7, 3.0}));  // between its neighbours

    EXPECT_TRUE(waitUntil([&] { return shown("stopCaptions") != nullptr; }));
    EXPECT_FALSE(item("useScript")->isEnabled());
    // The menu still opens while a job runs, but its re-time item is disabled, as is the script
    // button. The menu is closed again before the job is released.
    openRowMenu(0);
    EXPECT_FALSE(item("retime")->isEnabled());
    closeMenus();

    speech.release();
    EXPECT_TRUE(waitUntil([&] { return !m.status(); }));
    // The expected times come from the scripted aligner's own rule for one word in this span, so
    // the test does not repeat its arithmetic and checks only that the result reaches the right
    // line.
    const auto at = ScriptedSpeech::times(1, ScriptAligner::Span{1.7, 3.0});
    EXPECT_EQ(m.project().lines[1].words[0].start, at[0].first);
    EXPECT_EQ(m.project().lines[1].words[0].end, at[0].second);
    EXPECT_EQ(m.undoText(), "Undo Re-time Words");
}

TEST_F(InspectorTest, ALanguageListStillLoadingKeepsTheProjectsLanguage) {
    Project p = newProject();
    p.languageID = "de-DE";
    open(p);
    show("captions");  // not loaded: no languages yet
    // The project's language is not among the choices yet, since there are none. A combo box that
    // wrote its own selection back at this point would overwrite "de-DE", and the last check would
    // catch it.
    EXPECT_EQ(item("language")->property("currentText").toString(), "Loading…");
    loadAndWait(*model);
    EXPECT_EQ(item("language")->property("currentText").toString(), "German (Germany)");
    EXPECT_EQ(model->captions()->languageID(), "de-DE");
}

TEST_F(InspectorTest, ARowSavesItsTextOnReturnOrLeavingOnlyWhenChanged) {
    struct Case {
        const char* name;
        QString typed;
        bool pressReturn;
        QString expected;   // the line's text afterwards
        bool changes;
    } cases[] = {
        {"return", "won too three", true, "won too three", true},
        {"leaving", "won too three", false, "won too three", true},
        {"same text, return", "one two three", true, "one two three", false},
        {"same text, leaving", "one two three", false, "one two three", false},
    };
    for (const Case& c : cases) {
        Project p = newProject({.seconds = 6});
        p.lines = someLines();
        EditorModel& m = open(p);
        show("captions");
        QQuickItem* field = item("line-0");
        click(field);
        key(Qt::Key_A, Qt::ControlModifier);
        // Created after the click and the select-all, so that only typing, Return and leaving are
        // counted. Typing must give 0, since the text stays in the field until it is committed.
        QSignalSpy changed(&m, &EditorModel::assigned);
        typeText(c.typed);
        EXPECT_EQ(changed.count(), 0) << c.name << ": typing keeps a draft";
        if (c.pressReturn) key(Qt::Key_Return);
        else click(item("line-2"));
        EXPECT_EQ(QString::fromStdString(m.project().lines[0].text()), c.expected) << c.name;
        // Committing an unchanged text must give 0 assignments, not an assignment of the same
        // value, or walking through the rows would fill the history with empty steps.
        EXPECT_EQ(changed.count(), c.changes ? 1 : 0) << c.name;
        EXPECT_EQ(field->property("text").toString(), c.expected) << c.name;
    }
}

// F8 selects the next word the recogniser was unsure of and plays its line
// once; typing replaces the word, Return keeps the line and its marks go.
TEST_F(InspectorTest, F8GoesToTheNextWordToCheckAndReturnConfirmsTheFix) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    // Words without a confidence value do not count as uncertain, and neither does the 0.95 below.
    // That leaves "two" at 0.1 and "six" at 0.2, the two words the label announces.
    p.lines[0].words[1].confidence = 0.1;  // "two"
    p.lines[0].words[2].confidence = 0.95;
    p.lines[2].words[1].confidence = 0.2;  // "six"
    EditorModel& m = open(p);
    loadAndWait(m);
    show("captions");
    EXPECT_EQ(item("wordsToCheck")->property("text").toString(), "2 words to check");

    key(Qt::Key_F8);
    QQuickItem* field = item("line-0");
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("selectedText").toString(), "two");
    EXPECT_TRUE(m.playback()->playing()) << "the line plays";
    // Attached while the line is already playing, so the first signal it sees is the stop. The
    // line ends at 1.7, and the tolerance of 0.15 s covers the delay before playback halts there.
    QSignalSpy paused(m.playback(), &PlaybackPart::playingChanged);
    ASSERT_TRUE(paused.wait(10000));
    EXPECT_FALSE(m.playback()->playing()) << "once, to its end";
    EXPECT_NEAR(m.playback()->time(), 1.7, 0.15);

    // F8 left the word selected, so typing replaces just that word: "one two three" becomes "one
    // too three". The line's other words lose their confidence as well, because Return confirms
    // the line as a whole.
    typeText("too");
    key(Qt::Key_Return);
    EXPECT_EQ(m.project().lines[0].text(), "one too three");
    for (const Word& w : m.project().lines[0].words) EXPECT_FALSE(w.confidence) << w.text;
    EXPECT_TRUE(m.project().isKnown(m.project().lines[0].id));
    EXPECT_EQ(item("wordsToCheck")->property("text").toString(), "1 word to check");

    click(item("nextWordToCheck"));
    EXPECT_EQ(item("line-2")->property("selectedText").toString(), "six");
    // Going backwards from the only uncertain word wraps round to the same one instead of finding
    // nothing.
    key(Qt::Key_F8, Qt::ShiftModifier);  // the only one left, found again
    EXPECT_EQ(item("line-2")->property("selectedText").toString(), "six");
    m.pause();
    // Return on a line left as it was confirms it all the same.
    key(Qt::Key_Return);
    EXPECT_FALSE(m.project().lines[2].words[1].confidence);
    EXPECT_FALSE(item("wordsToCheck")->isVisible());
    m.undo();
    // The count goes back to 1 and not to 2: only the confirmation of the last line is undone, and
    // the correction of the first line remains.
    EXPECT_EQ(m.captions()->uncertainCount(), 1) << "one step of its own";
}

TEST_F(InspectorTest, ADraftSurvivesChangesToItsLineAndAnIdleRowFollowsThem) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    EditorModel& m = open(p);
    show("captions");
    click(item("line-0"));
    key(Qt::Key_End);
    typeText(" four");
    // Row 0 has the focus and an unsaved draft, so the new text reaches the project but not the
    // field. Row 2 is idle and shows its new text at once. Overwriting row 0 would lose what the
    // user is typing.
    m.captions()->setText("uno dos tres", 0);  // the line changes while the user types in it
    m.captions()->setText("FIVE SIX", 2);
    EXPECT_EQ(item("line-0")->property("text").toString(), "one two three four");
    EXPECT_EQ(item("line-2")->property("text").toString(), "FIVE SIX");
    EXPECT_EQ(m.project().lines[0].text(), "uno dos tres");
}

// Each menu item does what the model's command does, on a twin of the project.
TEST_F(InspectorTest, TheCaptionMenuItemsEditTheLinesLikeTheCommands) {
    // Each case names the clicks and the command they stand for. The split items count from the
    // word before the gap, so split-0 on "one two three" cuts after "one". The shift of -0.1 takes
    // "four" to 1.9 to 2.4, still clear of the line that ends at 1.7.
    struct Case {
        const char* name;
        int row;
        std::vector<const char*> path;  // objectNames clicked in the open menu
        std::function<void(EditorModel&)> command;
    } cases[] = {
        {"split", 0, {"splitMenu", "split-0"}, [](EditorModel& t) { t.captions()->split(0, 0); }},
        {"join", 1, {"join"}, [](EditorModel& t) { t.captions()->merge(1); }},
        {"emphasis on", 0, {"emphasisMenu", "emphasis-2"}, [](EditorModel& t) { t.captions()->toggleEmphasis(0, 2); }},
        {"emphasis off", 2, {"emphasisMenu", "emphasis-0"}, [](EditorModel& t) { t.captions()->toggleEmphasis(2, 0); }},
        {"earlier", 1, {"earlier"}, [](EditorModel& t) { t.captions()->shiftLine(1, -0.1); }},
        {"later", 2, {"later"}, [](EditorModel& t) { t.captions()->shiftLine(2, 0.1); }},
        {"delete", 0, {"delete"}, [](EditorModel& t) { t.captions()->deleteLine(0); }},
    };
    for (const Case& c : cases) {
        Project p = newProject({.seconds = 6});
        p.lines = someLines();
        // The twin starts from the same project value but is never shown. The command is called on
        // it directly, and the model under the menu then has to arrive at the same lines.
        EditorModel twin(p, store, speech.services());
        c.command(twin);
        EditorModel& m = open(p);
        show("captions");
        openRowMenu(c.row);
        for (const char* name : c.path) {
            // An entry that opens a further menu is found with submenu(), an ordinary one with
            // item(). The path is clicked in order, because the inner items can only be reached
            // once their menu is open.
            QQuickItem* target = submenu(name) ? submenu(name) : item(name);
            click(target);
        }
        EXPECT_TRUE(waitUntil([&] { return !find("emphasisMenu"); })) << c.name << ": the menu closes";
        // The comparison uses text, times and emphasis, the things a user can see, and leaves the
        // other fields of a line out of it.
        auto texts = [](const std::vector<CaptionLine>& lines) {
            std::vector<std::tuple<std::string, double, double, std::vector<bool>>> out;
            for (const auto& l : lines) {
                std::vector<bool> emphasis;
                for (const auto& w : l.words) emphasis.push_back(w.emphasis);
                out.emplace_back(l.text(), l.start(), l.end(), emphasis);
            }
            return out;
        };
        EXPECT_EQ(texts(m.project().lines), texts(twin.project().lines)) << c.name;
        // Guards against a false pass: two models that both did nothing would be equal to each
        // other.
        EXPECT_NE(texts(m.project().lines), texts(p.lines)) << c.name;
    }
}

// The lines change while a row's menu is open (an undo, a speech job that
// ends): the menu's commands still act on the line it was opened on, or on
// nothing once that line is gone, never on whatever took its place.
TEST_F(InspectorTest, AnOpenCaptionMenuActsOnItsOwnLineOrOnNothing) {
    using Lines = std::vector<CaptionLine>;
    const auto undo = [](EditorModel& m) { m.undo(); };
    const auto speechJob = [this](EditorModel& m) {
        // The release comes before the job is started, so the engine does not hold at one half and
        // the captions are replaced while the menu is still open.
        speech.release();
        m.captions()->makeCaptions();
        EXPECT_TRUE(waitUntil([&] { return !m.status(); }));
    };
    const auto unchanged = [](const Lines& l) { return l; };
    struct Case {
        const char* name;
        bool deleteFirst;  // the first line deleted before the menu opens on row 0
        std::vector<const char*> path;
        std::function<void(EditorModel&)> meanwhile;
        // Computed from the lines as they are after the interruption. For "delete after an undo":
        // row 0 is deleted, so the menu opens on "four" at index 0; the undo brings "one two
        // three" back and "four" moves to index 1; the delete must leave entries 0 and 2. A menu
        // that remembered its index would remove entry 0.
        std::function<Lines(const Lines&)> expect;  // from the lines as they are at the click
    } cases[] = {
        // Undo brings "one two three" back before "four", the menu's line.
        {"delete after an undo", true, {"delete"}, undo, [](const Lines& l) { return Lines{l[0], l[2]}; }},
        {"join after an undo", true, {"join"}, undo, [](const Lines& l) { return CaptionBuilder::merge(l, 1); }},
        {"emphasis after an undo", true, {"emphasisMenu", "emphasis-0"}, undo,
         [](const Lines& l) { return CaptionBuilder::toggleEmphasis(l, 1, 0); }},
        {"later after an undo", true, {"later"}, undo,
         [](const Lines& l) { return CaptionBuilder::shift(l, 0.1, 1, 6.0); }},
        // New captions replace every line: the menu's line is gone.
        {"delete after a speech job", false, {"delete"}, speechJob, unchanged},
        {"split after a speech job", false, {"splitMenu", "split-0"}, speechJob, unchanged},
        {"emphasis after a speech job", false, {"emphasisMenu", "emphasis-0"}, speechJob, unchanged},
        {"earlier after a speech job", false, {"earlier"}, speechJob, unchanged},
    };
    for (const Case& c : cases) {
        Project p = newProject({.seconds = 6});
        p.lines = someLines();
        EditorModel& m = open(p);
        show("captions");
        if (c.deleteFirst) m.captions()->deleteLine(0);
        // After the deletion the rows are rebuilt. Opening the menu before row 0 shows the text of
        // the new first line could open it on the row that is about to go.
        ASSERT_TRUE(waitUntil([&] { return find("options-0") && find("line-0") && item("line-0")->property("text") == QString::fromStdString(m.project().lines[0].text()); })) << c.name;
        openRowMenu(0);
        c.meanwhile(m);
        // Taken after the interruption and before the clicks, so the expected result holds only
        // the effect of the menu command itself.
        const Lines before = m.project().lines;
        for (const char* name : c.path) click(submenu(name) ? submenu(name) : item(name));
        EXPECT_TRUE(waitUntil([&] { return !find("emphasisMenu"); })) << c.name << ": the menu closes";
        const auto shape = [](const Lines& lines) {
            std::vector<std::tuple<std::string, double, double, std::vector<bool>>> out;
            for (const auto& l : lines) {
                std::vector<bool> emphasis;
                for (const auto& w : l.words) emphasis.push_back(w.emphasis);
                out.emplace_back(l.text(), l.start(), l.end(), emphasis);
            }
            return out;
        };
        EXPECT_EQ(shape(m.project().lines), shape(c.expect(before))) << c.name;
    }
}

TEST_F(InspectorTest, TheCaptionMenuOffersOnlyWhatFitsTheLine) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    open(p);
    show("captions");

    openRowMenu(0);  // three words, a line follows
    EXPECT_TRUE(submenu("splitMenu"));
    EXPECT_TRUE(shown("join"));
    // Three words have two gaps between them, so the last split item is split-1. The single word
    // of the next row has no gap, and the whole submenu is missing there.
    click(submenu("splitMenu"));
    EXPECT_TRUE(shown("split-1"));
    EXPECT_FALSE(shown("split-2")) << "no split after the last word";
    closeMenus();

    openRowMenu(1);  // one word
    EXPECT_FALSE(submenu("splitMenu"));
    EXPECT_TRUE(shown("join"));
    closeMenus();

    openRowMenu(2);  // the last line; its first word has emphasis
    EXPECT_TRUE(submenu("splitMenu"));
    EXPECT_FALSE(shown("join"));
    click(submenu("emphasisMenu"));
    EXPECT_TRUE(item("emphasis-0")->property("checked").toBool());
    EXPECT_FALSE(item("emphasis-1")->property("checked").toBool());
    closeMenus();
}

TEST_F(InspectorTest, RowsSeekTheirStartAndTheCurrentOneIsStronger) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    // The preview now starts at source second 1.0, while the rows go on labelling captions in
    // source time. The two clocks differ by 1 s, which is what the seeks below have to take into
    // account.
    p.trimStart = 1.0;
    p.trimEnd = 5.0;
    EditorModel& m = open(p);
    loadAndWait(m);
    show("captions");
    EXPECT_EQ(item("time-2")->property("text").toString(), "0:03.0");
    click(item("time-2"));
    EXPECT_NEAR(m.playback()->time(), 2.0, 1e-9);  // source 3.0 on a preview that starts at 1.0
    EXPECT_EQ(m.playback()->currentLineIndexValue(), 2);
    // Reads the row's background, which sits two parents above the text field. A change to the
    // nesting of the row in QML has to be matched here.
    auto alpha = [&](int row) { return item(("line-" + std::to_string(row)).c_str())->parentItem()->parentItem()
                                    ->property("color").value<QColor>().alphaF(); };
    EXPECT_NEAR(alpha(2), 0.18, 0.01);
    EXPECT_NEAR(alpha(1), 0.05, 0.01);
    // The line starts at 0.5, which would be -0.5 on a preview that begins at 1.0, so the seek is
    // held at 0.
    click(item("time-0"));  // starts before the trim: the preview's beginning
    EXPECT_EQ(m.playback()->time(), 0);
}

TEST_F(InspectorTest, CtrlHReplacesAllInOneUndoStepAndGoingToAMatchShowsItsRow) {
    Project p = newProject({.seconds = 60});
    for (int i = 0; i < 40; ++i) {
        CaptionLine l;
        const double t = i * 1.4;
        l.words = {word(i % 13 == 0 ? "Colour" : "grey", t, t + 0.6), word("line", t + 0.6, t + 1.2)};
        p.lines.push_back(l);
    }
    EditorModel& m = open(p);
    loadAndWait(m);
    show("captions");
    EXPECT_FALSE(shown("findBar"));
    click(item("line-0"));  // from inside a caption's field
    key(Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(shown("findBar"));
    ASSERT_TRUE(shown("replaceText"));
    // The bar's controls are checked here because they are visible only while it is open, so the
    // general test of accessible names does not meet them.
    for (QQuickItem* control : controls()) EXPECT_FALSE(accessibleName(control).isEmpty())
        << control->metaObject()->className() << " " << control->objectName().toStdString();
    typeText("colour");  // the cursor is in the query
    EXPECT_EQ(item("findCount")->property("text").toString(), "1 of 4");

    // Return goes on to the next match: its line is current and its row in view.
    click(item("replaceText"));
    typeText("blue");
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    EXPECT_EQ(item("findCount")->property("text").toString(), "3 of 4");
    EXPECT_EQ(m.playback()->currentLineIndexValue(), 26);
    QQuickItem* list = item("captionRows");
    QQuickItem* row = shown("line-26");
    ASSERT_TRUE(row);
    // Being visible is not enough, as a row can exist partly outside the list. Its top and bottom
    // are converted to the list's coordinates, and both have to be inside.
    const double y = row->mapToItem(list, QPointF(0, 0)).y();
    EXPECT_GE(y, 0);
    EXPECT_LE(y + row->height(), list->height());
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(item("findCount")->property("text").toString(), "2 of 4");
    EXPECT_EQ(m.playback()->currentLineIndexValue(), 13);

    QSignalSpy assigned(&m, &EditorModel::assigned);
    click(item("replaceAll"));
    EXPECT_EQ(assigned.count(), 1);
    EXPECT_EQ(item("findInfo")->property("text").toString(), "Replaced 4");
    EXPECT_EQ(item("findCount")->property("text").toString(), "No matches");
    EXPECT_EQ(shown("line-13")->property("text").toString(), "blue line");
    EXPECT_EQ(m.project().lines[0].text(), "blue line");
    EXPECT_EQ(m.project().lines[1].text(), "grey line");
    m.undo();
    settle();
    EXPECT_EQ(m.project().lines, p.lines);
    // One undo has emptied the history, so all four replacements were a single step. The lines are
    // back as they were opened, and the search has found its place at the second match again.
    EXPECT_FALSE(m.canUndo());
    EXPECT_EQ(shown("line-13")->property("text").toString(), "Colour line");
    EXPECT_EQ(item("findCount")->property("text").toString(), "2 of 4");

    // A blank replacement says why nothing happened.
    click(item("replaceText"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Space);
    click(item("replaceOne"));
    EXPECT_EQ(item("findInfo")->property("text").toString(), FindPart::notAWord);
    EXPECT_EQ(m.project().lines, p.lines);

    key(Qt::Key_Escape);
    EXPECT_FALSE(shown("findBar"));
    EXPECT_FALSE(m.captions()->find()->isOpen());
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(shown("findBar"));
    EXPECT_FALSE(shown("replaceText"));
}

TEST_F(InspectorTest, TheStepperAndTheMoveButtonsCallTheirCommands) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    EditorModel& m = open(p);
    show("captions");
    QQuickItem* stepper = item("maxWords");
    // The spin box's up and down indicators sit at its right end, one above the other.
    const QPointF up(stepper->width() - 6, stepper->height() / 4), down(stepper->width() - 6, stepper->height() * 3 / 4);
    click(stepper, up);
    EXPECT_EQ(m.captions()->maxWords(), 5);
    EXPECT_EQ(accessibleName(stepper), "Words per line: 5");
    // Five clicks from 5 would reach 0, but the lowest value is 1, so the last click must change
    // nothing. At 1 the six words of the project make six lines.
    for (int i = 0; i < 5; ++i) click(stepper, down);
    EXPECT_EQ(m.captions()->maxWords(), 1);
    EXPECT_EQ(m.captions()->lineCount(), 6);  // one word per line

    // Shifting all captions goes 0.1 s per click: the first line moves from 0.5 to 0.6 and back.
    // The tolerance allows for adding and subtracting a number that has no exact binary form.
    const double first = m.project().lines[0].start();
    click(item("shiftAllLater"));
    EXPECT_NEAR(m.project().lines[0].start(), first + 0.1, 1e-9);
    click(item("shiftAllEarlier"));
    EXPECT_NEAR(m.project().lines[0].start(), first, 1e-9);
    EXPECT_EQ(accessibleName(item("shiftAllEarlier")), QString::fromUtf8("\u2212 0.1 s"));
}

TEST_F(InspectorTest, TheCharacterLimitSwitchAndBoxRegroupTheLines) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    EditorModel& m = open(p);
    show("captions");
    QQuickItem* limit = item("charsLimit");
    QQuickItem* box = item("maxChars");
    EXPECT_FALSE(limit->property("checked").toBool());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(accessibleName(limit), "Characters per line: no limit");

    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& l : m.project().lines) out.push_back(l.text());
        return out;
    };
    // "one two three" is 13 characters with its spaces.
    m.captions()->setMaxChars(12);
    settle();
    EXPECT_TRUE(limit->property("checked").toBool());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->property("value").toInt(), 12);
    EXPECT_EQ(accessibleName(box), "At most 12 characters per line");
    EXPECT_EQ(texts(), (std::vector<std::string>{"one two", "three four", "five six"}));

    const QPointF up(box->width() - 6, box->height() / 4);
    click(box, up);
    // At 13, "one two three" just fits, and so does "four five six", also 13 characters. The limit
    // is therefore inclusive and counts the spaces.
    EXPECT_EQ(m.captions()->maxChars(), 13);
    EXPECT_EQ(texts(), (std::vector<std::string>{"one two three", "four five six"}));
    click(limit);
    // The model stores 0 for no limit, so the last number is kept only by the box. Switching the
    // limit on again has to take 13 from there.
    EXPECT_EQ(m.captions()->maxChars(), 0);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->property("value").toInt(), 13) << "the number is kept for next time";
    click(limit);
    EXPECT_EQ(m.captions()->maxChars(), 13);
    EXPECT_EQ(accessibleName(limit), "Characters per line: at most 13");
}

// --- style tab -------------------------------------------------------------------

TEST_F(InspectorTest, ATileAppliesItsPresetAndThePositionFollows) {
    // A null position means that the position is not checked for that tile, and its -1 is never
    // read. The lower third moves the captions to 0.86, while the big word and the box leave them
    // where they were, at 0.3 and 0.64.
    struct Case {
        const char* tile;
        double yBefore;
        double yAfter;
        const char* position;
        const char* thirdColour;
    } cases[] = {
        {"lowerThird", 0.5, 0.86, "bottom", "Box colour"},
        {"bigWord", 0.3, 0.3, "top", "Outline colour"},
        {"boxed", 0.64, 0.64, "middle", "Box colour"},
        {"typewriter", 0.5, -1, nullptr, "Box colour"},
        {"karaoke", 0.5, -1, nullptr, "Outline colour"},
        {"pop", 0.5, -1, nullptr, "Outline colour"},
        {"outline", 0.5, -1, nullptr, "Outline colour"},
        {"gradient", 0.5, -1, nullptr, "Outline colour"},
    };
    openVideo();
    show("style");
    for (const Case& c : cases) {
        model->look()->setStyleY(c.yBefore);
        // A size that no preset uses, so finding another value afterwards proves that the click
        // replaced it.
        model->look()->setSize(0.13);
        click(item((std::string("style-") + c.tile).c_str()));
        EXPECT_EQ(model->look()->styleKind(), c.tile);
        EXPECT_NE(model->look()->size(), 0.13) << c.tile << ": the preset replaces the size";
        if (c.position) {
            EXPECT_NEAR(model->look()->styleY(), c.yAfter, 1e-9) << c.tile;
            // All three buttons are checked, so exactly one of them may be highlighted.
            for (const char* pos : {"top", "middle", "bottom"})
                EXPECT_EQ(item((std::string("position-") + pos).c_str())->property("highlighted").toBool(),
                          std::string(pos) == c.position)
                    << c.tile << " " << pos;
        }
        EXPECT_EQ(item("thirdColour")->property("text").toString(), c.thirdColour) << c.tile;
        EXPECT_EQ(item("size")->property("value").toDouble(), model->look()->size());
        EXPECT_EQ(item("uppercase")->property("checked").toBool(), std::string(c.tile) == "bigWord");
    }
}

TEST_F(InspectorTest, MoreFontsChoosesAnInstalledFamilyAndAMissingOneIsNamed) {
    Project p = newProject({.seconds = 2});
    p.style.font = "Brand Font Nobody Has";  // made on another machine
    EditorModel& m = open(p);
    show("style");
    EXPECT_TRUE(item("missingFont")->isVisible());
    EXPECT_EQ(item("missingFont")->property("text").toString(),
              QString::fromUtf8("\u201cBrand Font Nobody Has\u201d is not installed on this computer; captions are drawn "
                                "with Inter Black."));
    EXPECT_EQ(item("font")->property("currentText").toString(), "Brand Font Nobody Has");

    click(item("font"));
    // The entry in the font list has no objectName of its own and is found by its text. The list's
    // popup takes time to fill, so the pointer is set inside the condition that is waited for.
    QObject* more = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (more = findText("More fonts…")) != nullptr; }));
    click(qobject_cast<QQuickItem*>(more));
    QObject* dialog = find("fontsDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    // Typed without clicking anywhere: the dialog has to open with the focus in its search field.
    typeText("lato");
    QQuickItem* lato = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (lato = shown("family-Lato")) != nullptr; }));
    EXPECT_EQ(lato->property("font").value<QFont>().family(), "Lato") << "each name is drawn in its own face";
    click(lato);
    EXPECT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(m.look()->font(), "Lato");
    EXPECT_FALSE(item("missingFont")->isVisible());
    EXPECT_EQ(item("font")->property("currentText").toString(), "Lato");
    EXPECT_EQ(m.undoText(), "Undo Font");
}

TEST_F(InspectorTest, MoreFontsChoosesAStyleOfAFamily) {
    Project p = newProject({.seconds = 2});
    EditorModel& m = open(p);
    show("style");
    click(item("font"));
    QObject* more = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (more = findText("More fonts…")) != nullptr; }));
    click(qobject_cast<QQuickItem*>(more));
    QObject* dialog = find("fontsDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    typeText("lato");
    QQuickItem* styles = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (styles = shown("styles-Lato")) != nullptr; }));
    EXPECT_EQ(accessibleName(styles), "Styles of Lato");
    // This is a button of its own beside the family's name. Clicking the name chooses the family
    // and closes the dialog, whereas this opens the list of styles in the same dialog.
    click(styles);

    // The family's styles, each drawn in itself; "All fonts" goes back.
    QQuickItem* heavy = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (heavy = shown("fontStyle-Heavy")) != nullptr; }));
    EXPECT_EQ(dialog->property("title").toString(), "Lato");
    EXPECT_EQ(accessibleName(heavy), "Lato Heavy");
    const QFont drawn = heavy->property("font").value<QFont>();
    EXPECT_EQ(drawn.family(), "Lato");
    EXPECT_EQ(drawn.styleName(), "Heavy");
    screenshot("font-styles");
    click(item("allFonts"));
    ASSERT_TRUE(waitUntil([&] { return shown("fontFamilies") != nullptr; }));
    click(item("styles-Lato"));
    // The style list is opened a second time and its entry looked up again, so the click below
    // goes to the entry now on screen.
    ASSERT_TRUE(waitUntil([&] { return (heavy = shown("fontStyle-Heavy")) != nullptr; }));

    click(heavy);
    EXPECT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    // The family and style are stored together in one string with ":style=" between them, while
    // the control shows the two as an ordinary name.
    EXPECT_EQ(m.look()->font(), "Lato:style=Heavy");
    EXPECT_EQ(item("font")->property("currentText").toString(), "Lato Heavy");
    EXPECT_FALSE(item("missingFont")->isVisible());
    EXPECT_EQ(m.undoText(), "Undo Font");
}

// Needs Lato and DejaVu Sans installed, as the font is resolved for real. A family that is missing
// or cannot draw its own name must come back as another family, and the style name is compared
// only where a style was asked for and the face is its own.
TEST(FontListNames, DrawnInTheirOwnFaceWhenItHasTheLetters) {
    struct {
        const char* family;
        const char* style;
        bool own;
    } cases[] = {
        {"Lato", "", true},
        {"Lato", "Heavy", true},
        {"DejaVu Sans", "Condensed Bold", true},
        // No Latin letters in it: its name would be empty boxes.
        {"Noto Sans Hebrew", "", false},
        {"Brand Font Nobody Has", "", false},
    };
    for (const auto& c : cases) {
        const QFont f = ViewHelper::nameFont(c.family, c.style);
        EXPECT_EQ(f.family() == c.family, c.own) << c.family << " " << c.style;
        if (c.own && *c.style) {
            EXPECT_EQ(f.styleName(), c.style);
        }
        EXPECT_EQ(f.pixelSize(), 16);
        EXPECT_TRUE(f.styleStrategy() & QFont::NoFontMerging) << "no fallback search per family shown";
    }
}

TEST_F(InspectorTest, TheStyleControlsWriteTheirFields) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    EditorModel& m = open(p);
    show("style");

    click(item("position-top"));
    EXPECT_EQ(m.look()->styleY(), 0.2);
    click(item("position-bottom"));  // on this vertical video: the captions just above the apps' text
    EXPECT_NEAR(m.look()->styleY(), 0.8 - m.look()->tallestCaption() / 2, 1e-9);

    // The clicks are one pixel from either end, so the value can be slightly off the limit, and
    // the tolerance of 0.002 covers that.
    QQuickItem* size = item("size");  // the slider stays within 0.04…0.14
    click(size, 1, size->height() / 2);
    EXPECT_NEAR(m.look()->size(), 0.04, 0.002);
    click(size, size->width() - 1, size->height() / 2);
    EXPECT_NEAR(m.look()->size(), 0.14, 0.002);

    click(item("uppercase"));
    EXPECT_TRUE(m.look()->uppercase());

    QQuickItem* font = item("font");
    click(font);
    QObject* chosen = nullptr;
    // The list's label and the stored name differ for this entry: it reads "C059 Bold", and
    // choosing it writes "Georgia-Bold" to the project.
    EXPECT_TRUE(waitUntil([&] { return (chosen = findText("C059 Bold")) != nullptr; }));
    click(qobject_cast<QQuickItem*>(chosen));
    EXPECT_EQ(m.look()->font(), "Georgia-Bold");

    auto emphasis = [](const std::vector<CaptionLine>& lines) {
        std::vector<bool> out;
        for (const auto& line : lines)
            for (const auto& w : line.words) out.push_back(w.emphasis);
        return out;
    };
    click(item("autoEmphasis"));
    // Compared with the builder's result for the same lines, so the test holds whatever words the
    // automatic choice picks, as long as the button uses that rule.
    EXPECT_EQ(emphasis(m.project().lines), emphasis(CaptionBuilder::autoEmphasis(someLines())));
    QSignalSpy saved(&m, &EditorModel::saved);
    click(item("clearEmphasis"));
    for (const auto& line : m.project().lines)
        for (const auto& w : line.words) EXPECT_FALSE(w.emphasis);
    EXPECT_TRUE(!saved.empty() || saved.wait(waitMs));  // the click may already have seen it
}

// --- format tab ------------------------------------------------------------------

enum class Trim { startSliderEnd, startSliderStart, endSliderStart, endSliderEnd, startHere, endHere, whole };

TEST_F(InspectorTest, TheTrimControlsBoundAndClampTheRange) {
    // The play head counts from the start of the trim: at 3 with a trim from 2, "start here" means
    // source second 5. The range is kept at least 0.1 long, so a start dragged to the far end
    // stops at 5.9 below an end of 6, and "end here" at 0 gives 2.1 and not 2. Without a video
    // both ends stay at 0.
    struct Case {
        const char* name;
        double duration, start, end, playHead;
        Trim action;
        double newStart, newEnd;
    } cases[] = {
        {"start past the end", 10, 2, 6, 0, Trim::startSliderEnd, 5.9, 6},
        {"end below the start", 10, 2, 6, 0, Trim::endSliderStart, 2, 2.1},
        {"start to 0", 10, 2, 6, 0, Trim::startSliderStart, 0, 6},
        {"end to the limit", 10, 2, 6, 0, Trim::endSliderEnd, 2, 10},
        {"start here at 0", 10, 2, 10, 0, Trim::startHere, 2, 10},
        {"end here at 0", 10, 2, 10, 0, Trim::endHere, 2, 2.1},
        {"start here at 3", 10, 2, 10, 3, Trim::startHere, 5, 10},
        {"end here at 3", 10, 2, 10, 3, Trim::endHere, 2, 5},
        {"whole video", 10, 2, 5, 0, Trim::whole, 0, 10},
        {"no video: start", 0, 0, 0, 0, Trim::startSliderEnd, 0, 0},
        {"no video: end", 0, 0, 0, 0, Trim::endSliderEnd, 0, 0},
        {"0.15 s: end", 0.15, 0, 0.1, 0, Trim::endSliderEnd, 0, 0.15},
        {"0.15 s: start", 0.15, 0, 0.15, 0, Trim::startSliderEnd, 0.05, 0.15},
    };
    for (const Case& c : cases) {
        EditorModel& m = openLength(c.duration, c.start, c.end);
        m.playback()->seek(c.playHead);
        show("format");
        // The sliders run over the whole video but never over less than 0.2 s, so a project of
        // length 0 still gets a usable slider. The end slider shares the rule's effect: a click at
        // its far end asks for more than a 0.15 s video has and is clamped to 0.15.
        EXPECT_NEAR(item("trimStart")->property("to").toDouble(), std::max(c.duration, 0.2), 1e-9) << c.name;
        QQuickItem* startSlider = item("trimStart");
        QQuickItem* endSlider = item("trimEnd");
        auto atEnd = [](QQuickItem* s) { return QPointF(s->width() - 1, s->height() / 2); };
        auto atStart = [](QQuickItem* s) { return QPointF(1, s->height() / 2); };
        switch (c.action) {
            case Trim::startSliderEnd: click(startSlider, atEnd(startSlider)); break;
            case Trim::startSliderStart: click(startSlider, atStart(startSlider)); break;
            case Trim::endSliderStart: click(endSlider, atStart(endSlider)); break;
            case Trim::endSliderEnd: click(endSlider, atEnd(endSlider)); break;
            case Trim::startHere: click(item("startHere")); break;
            case Trim::endHere: click(item("endHere")); break;
            case Trim::whole: click(item("wholeVideo")); break;
        }
        EXPECT_NEAR(m.format()->trimStart(), c.newStart, 1e-6) << c.name;
        EXPECT_NEAR(m.format()->trimEnd(), c.newEnd, 1e-6) << c.name;
        // The sliders show the clamped values, not where the pointer was.
        EXPECT_NEAR(startSlider->property("value").toDouble(), m.format()->trimStart(), 1e-6) << c.name;
        EXPECT_NEAR(endSlider->property("value").toDouble(), m.format()->trimEnd(), 1e-6) << c.name;
    }
}

TEST_F(InspectorTest, TheFormatLabelsShowTimesWithTenths) {
    // Tenths are cut off and not rounded: 1.25 reads 0:01.2, and the length 10 - 1.25 = 8.75 reads
    // 0:08.7, where rounding would show 0:08.8.
    struct Case {
        double duration, start, end;
        const char *startText, *endText, *lengthText;
    } cases[] = {
        {12, 1.25, 10, "Start: 0:01.2", "End: 0:10.0", "Length after trimming: 0:08.7"},
        {0, 0, 0, "Start: 0:00.0", "End: 0:00.0", "Length after trimming: 0:00.0"},
    };
    for (const Case& c : cases) {
        openLength(c.duration, c.start, c.end);
        show("format");
        EXPECT_EQ(item("startLabel")->property("text").toString(), c.startText);
        EXPECT_EQ(item("endLabel")->property("text").toString(), c.endText);
        EXPECT_EQ(item("trimmedLength")->property("text").toString(), c.lengthText);
    }
}

TEST_F(InspectorTest, TheNameShapeAndFillAreWrittenAsTheUserChooses) {
    EditorModel& m = openVideo();
    show("format");
    click(item("name"));
    key(Qt::Key_A, Qt::ControlModifier);
    QSignalSpy changed(&m, &EditorModel::assigned);
    typeText("Trip");
    // Unlike a caption row, the name keeps no draft. The first letter replaces the selected old
    // name in one change, so four letters make four changes and not five.
    EXPECT_EQ(changed.count(), 4) << "every keystroke is a change";
    EXPECT_EQ(m.format()->name(), "Trip");
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    EXPECT_EQ(m.format()->name(), "") << "an empty name is accepted";

    const std::pair<const char*, const char*> shapes[] = {
        {"original", "Original"}, {"vertical", "9:16"}, {"square", "1:1"}, {"portrait", "4:5"}, {"wide", "16:9"}};
    // The first of each pair is the value the project stores, the second is what the button says.
    // Each click has to write the former, and the button's text must match the latter.
    for (auto [raw, label] : shapes) {
        QQuickItem* segment = item((std::string("aspect-") + raw).c_str());
        EXPECT_EQ(segment->property("text").toString(), label);
        click(segment);
        EXPECT_EQ(m.format()->aspect(), raw);
        EXPECT_TRUE(segment->property("highlighted").toBool());
    }
    const std::pair<const char*, const char*> fills[] = {{"fit", "Fit"}, {"fill", "Fill"}, {"blur", "Blurred fill"}};
    for (auto [raw, label] : fills) {
        QQuickItem* segment = item((std::string("fill-") + raw).c_str());
        EXPECT_EQ(segment->property("text").toString(), label);
        click(segment);
        EXPECT_EQ(m.format()->fill(), raw);
    }
}

TEST_F(InspectorTest, TheCutSwitchesCutAndShowTheLengthAfterCutting) {
    // A beep of 0.5 s at the start of every 2 s: 1.5 s of quiet after each.
    Project p = newProject({.width = 160, .height = 120, .seconds = 6,
                            .audioFilter = "volume=enable='gte(mod(t,2),0.5)':volume=0"});
    // The filler word is put in by hand, since no speech was recognised here. It lasts 0.5 s, so
    // cutting it takes the length from 6.0 to 5.5.
    Word um;
    um.text = "um";
    um.start = 0.25;
    um.end = 0.75;
    um.filler = true;
    p.fillers = {um};
    EditorModel& m = open(p);
    loadAndWait(m);
    show("format");
    EXPECT_EQ(item("cutLength")->property("text").toString(), "Length after cutting: 0:06.0");
    EXPECT_TRUE(item("removeFillers")->isEnabled());

    click(item("removeFillers"));
    EXPECT_TRUE(m.format()->removeFillers());
    EXPECT_TRUE(item("removeFillers")->property("checked").toBool());
    EXPECT_EQ(item("cutLength")->property("text").toString(), "Length after cutting: 0:05.5");

    click(item("removePauses"));
    // Finding the pauses means listening to the audio, which runs as a job, so this switch is
    // waited for while the one for filler words took effect at once.
    ASSERT_TRUE(waitUntil([&] { return m.format()->removePauses() && !m.status(); }));
    EXPECT_TRUE(item("removePauses")->property("checked").toBool());
    EXPECT_EQ(item("cutLength")->property("text").toString(),
              "Length after cutting: " + QString::fromStdString(timeLabel(m.format()->outputLength(), true)));
    // The sound itself lasts 3 × 0.5 = 1.5 s. The exact result depends on how much quiet is left
    // around each beep, so only a bound is checked, and the label is compared with the model's own
    // length.
    EXPECT_LT(m.format()->outputLength(), 3);

    click(item("removePauses"));
    EXPECT_FALSE(m.format()->removePauses());
    EXPECT_TRUE(m.format()->removeFillers()) << "the filler words stay cut";

    // Each cut has a row of its own, and Keep takes it back.
    ASSERT_EQ(m.project().cuts.size(), 1u);
    EXPECT_EQ(item("cut-0")->property("text").toString(), "Filler word 0.5 s removed at 0:00.2");
    click(item("keepCut-0"));
    EXPECT_TRUE(m.project().cuts.empty());
    EXPECT_EQ(m.undoText(), "Undo Keep Word");
}

// The captions list shows a removed pause between captions as a thin row
// with Keep, and a caption's menu takes back the cuts inside it.
TEST_F(InspectorTest, TheCaptionsListShowsCutsAndTakesThemBack) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();  // 0.5–1.7, 2–2.5, 3–4
    // The first cut lies inside caption 0 (0.5 to 1.7), the second in the gap before caption 1. A
    // pause between captions belongs to the row that follows it, which is why its button is
    // keepPause-1.
    p.cuts = {{1.0, 1.2, CutKind::pause}, {1.75, 1.95, CutKind::pause}};
    EditorModel& m = open(p);
    loadAndWait(m);
    show("captions");
    ASSERT_TRUE(waitUntil([&] { return find("keepPause-1") != nullptr; }));
    EXPECT_FALSE(find("keepPause-0")) << "the cut inside a caption is in its menu";
    EXPECT_EQ(accessibleName(item("keepPause-1")), "Keep: Pause 0.2 s removed");

    // The time button of a caption after a cut jumps to its output time.
    click(item("time-1"));
    // Both cuts come before source second 2 and take 0.2 s each, so the caption starts at 1.6 in
    // the output.
    EXPECT_NEAR(m.playback()->time(), 2 - 0.2 - 0.2, 1e-9);

    click(item("keepPause-1"));
    EXPECT_EQ(m.project().cuts, (std::vector<Cut>{{1.0, 1.2, CutKind::pause}}));
    EXPECT_EQ(m.undoText(), "Undo Keep Pause");
    EXPECT_TRUE(waitUntil([&] { return !find("keepPause-1"); }));

    openRowMenu(0);
    ASSERT_TRUE(shown("keepWithin-0"));
    EXPECT_EQ(item("keepWithin-0")->property("text").toString(), "Keep this pause (0.2 s)");
    click(item("keepWithin-0"));
    EXPECT_TRUE(waitUntil([&] { return m.project().cuts.empty(); }));
}

// --- every control is reachable and named ---------------------------------------

// A row marks the words to check where they are in its text, a screen
// reader hears them, and the word menu corrects them as one step each.
TEST_F(InspectorTest, TheRowsMarkTheWordsToCheckAndTheWordMenuCorrectsThem) {
    // Makes a word of 0.4 s with a recogniser's confidence. In the line below, 0.3 and 0.4 count
    // as uncertain while 0.8 and 0.9 do not, so "recieve" is marked for its spelling alone.
    const auto heard = [](const char* text, double start, double confidence) {
        Word w = word(text, start, start + 0.4);
        w.confidence = confidence;
        return w;
    };
    Project p = newProject({.seconds = 6});
    CaptionLine line;
    line.words = {heard("I", 0.2, 0.9), heard("guess", 0.6, 0.3), heard("you", 1, 0.9), heard("would", 1.4, 0.4),
                  heard("recieve", 1.8, 0.8), heard("it.", 2.2, 0.9)};
    p.lines = {line, someLines()[1]};
    auto services = speech.services();
    std::vector<std::string> myWords;
    // The user's own word list is replaced by a local one, so that neither the spelling marks nor
    // the menu depend on words saved on the machine that runs the test.
    services.userWords = [&] { return myWords; };
    services.addUserWord = [&](const std::string& w) { myWords.push_back(w); };
    EditorModel& m = setModel(std::make_unique<EditorModel>(p, store, services));
    show("captions");
    QQuickItem* field = item("line-0");

    // The marks, by word, each spanning its word in the field.
    const auto marks = [&] {
        std::map<std::string, QQuickItem*> out;
        visit([&](QObject* o) {
            auto* i = qobject_cast<QQuickItem*>(o);
            if (i && i->isVisible() && (o->objectName() == "misspelledMark" || o->objectName() == "uncertainMark"))
                out[(o->objectName() == "misspelledMark" ? "misspelled " : "uncertain ") +
                    o->property("wordText").toString().toStdString()] = i;
            return false;
        });
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return marks().size() == 3; }));
    const QString text = field->property("text").toString();
    // Where the cursor is drawn before the character at `at`.
    const auto position = [&](int at) {
        const int was = field->property("cursorPosition").toInt();
        field->setProperty("cursorPosition", at);
        const QRectF r = field->property("cursorRectangle").toRectF();
        field->setProperty("cursorPosition", was);
        return r;
    };
    for (const auto& [name, mark] : marks()) {
        const QString w = QString::fromStdString(name.substr(name.find(' ') + 1));
        const int at = text.indexOf(w);
        const QRectF box = mark->mapRectToItem(field, QRectF(0, 0, mark->width(), mark->height()));
        EXPECT_NEAR(box.left(), position(at).x(), 1) << name;
        EXPECT_NEAR(box.right(), position(at + int(w.size())).x(), 1) << name;
    }
    EXPECT_EQ((std::set<std::string>{"uncertain guess", "uncertain would", "misspelled recieve"}),
              [&] { std::set<std::string> names; for (const auto& [n, i] : marks()) names.insert(n); return names; }());
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->text(QAccessible::Description).toStdString(), "uncertain: guess, would; misspelled: recieve");
    screenshot("spelling");

    // A right click on the misspelled word: its spellings; the first replaces it.
    QQuickItem* misspelled = marks()["misspelled recieve"];
    QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, at(misspelled, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return shown("suggestion-0"); }));
    EXPECT_FALSE(shown("noSuggestions"));
    screenshot("word-menu");
    EXPECT_EQ(item("suggestion-0")->property("text").toString(), "receive");
    EXPECT_FALSE(shown("markRight")) << "the recogniser was sure of it";
    EXPECT_TRUE(shown("addToMyWords"));
    click(item("suggestion-0"));
    ASSERT_TRUE(waitUntil([&] { return !find("addToMyWords"); }));
    EXPECT_EQ(field->property("text").toString(), "I guess you would receive it.");
    // Replacing the spelling keeps the word's timing: it still starts at 1.8, so the caption goes
    // on matching the speech.
    EXPECT_EQ(m.project().lines[0].words[4].start, 1.8);
    EXPECT_FALSE(marks().contains("misspelled recieve"));
    m.undo();
    ASSERT_TRUE(waitUntil([&] { return field->property("text").toString() == "I guess you would recieve it."; }));
    ASSERT_TRUE(waitUntil([&] { return marks().contains("misspelled recieve"); }));

    // Shift+F10 at the cursor: an uncertain word, marked right.
    click(field, position(text.indexOf("guess") + 2).center());
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return shown("markRight"); }));
    EXPECT_FALSE(shown("suggestion-0"));
    click(item("markRight"));
    ASSERT_TRUE(waitUntil([&] { return !marks().contains("uncertain guess"); }));
    EXPECT_FALSE(m.project().lines[0].words[1].confidence);
    EXPECT_EQ(m.undoText(), "Undo Mark as Right");

    // Typing over a word takes its mark away; the others stay.
    click(field, position(text.indexOf("would") + 5).center());
    key(Qt::Key_End);
    typeText("x");
    EXPECT_EQ(field->property("text").toString(), "I guess you would recieve it.x");
    EXPECT_TRUE(marks().contains("misspelled recieve"));
    EXPECT_TRUE(marks().contains("uncertain would"));
    // Deleting the first character moves every word one place to the left. The marks have to move
    // with their words and not stay at the old character positions.
    key(Qt::Key_Home);
    key(Qt::Key_Delete);
    EXPECT_TRUE(marks().contains("uncertain would"));
    // The place is looked up in the field's present text, because the deletion made the copy taken
    // at the start one character off. The "q" lands inside the word and changes it, so this mark
    // has to go while the other stays.
    click(field, position(int(field->property("text").toString().indexOf("would")) + 2).center());
    typeText("q");
    EXPECT_FALSE(marks().contains("uncertain would"));
    EXPECT_TRUE(marks().contains("misspelled recieve"));
}

TEST_F(InspectorTest, EveryControlHasAnAccessibleName) {
    Project p = newProject({.seconds = 6});
    p.lines = someLines();
    EditorModel& m = open(p);
    loadAndWait(m);
    // The preview and each tab are loaded in turn with captions present, so the controls that
    // belong to rows are included.
    for (const char* view : {"preview", "captions", "style", "format"}) {
        show(view);
        for (QQuickItem* control : controls()) EXPECT_FALSE(accessibleName(control).isEmpty())
            << view << ": " << control->metaObject()->className() << " " << control->objectName().toStdString();
    }
    // A caption row reads as its time and its text.
    show("captions");
    EXPECT_EQ(accessibleName(item("line-0")).toStdString(), "Caption at 0:00.5: one two three");
    EXPECT_EQ(accessibleName(item("line-1")).toStdString(), "Caption at 0:02.0: four");
}

// Not a check: pictures of each view at the inspector's size, for looking at.
TEST_F(InspectorTest, Screenshots) {
    Project p = newProject({.seconds = 5});
    p.lines = someLines();
    p.name = "Beach day";
    p.cuts = {{1.75, 1.95, CutKind::pause}};
    EditorModel& m = open(p);
    loadAndWait(m);
    // Output second 3.2 is source second 3.4 after the 0.2 s cut, within "five six", so the
    // pictures show a caption on screen and a current row in the list.
    m.playback()->seek(3.2);
    settle();
    for (const char* view : {"preview", "captions", "style", "format", "screen"}) {
        show(view);
        settle();
        screenshot(view);
    }
    show("captions");
    key(Qt::Key_H, Qt::ControlModifier);
    typeText("five");
    screenshot("find");
    click(item("useScript"));
    QObject* dialog = find("scriptDialog");
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    typeText("Another sunny morning at the beach. The waves are calm today.");
    screenshot("script");
}

}  // namespace
}  // namespace orvana

// GoogleTest takes its own options out of the arguments first, and what remains goes to
// viewMain(). The tests are passed as a function because they create windows and so need the Qt
// application to exist before they run, and their result becomes the exit code through it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return orvana::testing::ui::viewMain(argc, argv, [] { return RUN_ALL_TESTS(); });
}
