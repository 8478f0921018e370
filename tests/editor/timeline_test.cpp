// The editor's timeline on real fixture videos: the waveform made once in
// the background and kept beside the preview copy, where drags snap, and
// the times moved by hand through the captions' and the format's commands,
// each drag one undo step and a key held down one step too.
#include "editor/editor_model.h"

#include "fixtures/videos.h"
#include "support/process.h"
#include "support/scripted_speech.h"
#include "support/words.h"
#include "video/preview_media.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvana {
namespace {

constexpr int wait = 20000;  // ms a signal may take on a loaded machine; never reached when all is well

using testing::word;

// A beep of 0.5 s at the start of every 2 s, 6 s long.
const testing::VideoSpec beeps{.width = 160, .height = 120, .seconds = 6,
                               .audioFilter = "volume=enable='gte(mod(t,2),0.5)':volume=0"};

class EditorTimelineTest : public ::testing::Test {
protected:
    testing::TempDir library;
    testing::TempDir cache;
    ProjectStore store{std::filesystem::path(library.path())};
    testing::ScriptedSpeech speech;

    Project project(const testing::VideoSpec& clip) {
        Project p = ProjectStore::makeProject(testing::video(clip), store.root(), false);
        CaptionLine a, b;
        a.words = {word("one", 0.1, 0.3), word("two", 0.3, 0.5)};
        b.words = {word("three", 2.1, 2.4)};
        p.lines = {a, b};
        store.add(p);
        return p;
    }

    std::unique_ptr<EditorModel> open(const Project& p, bool keepPeaks = false) {
        auto services = speech.services();
        if (keepPeaks) services.peaksRoot = cache.path();
        auto m = std::make_unique<EditorModel>(p, store, services);
        QSignalSpy peaks(m->timeline(), &TimelinePart::peaksChanged);
        m->load();
        while (!m->timeline()->peaks()) EXPECT_TRUE(peaks.wait(wait));
        return m;
    }
};

TEST_F(EditorTimelineTest, ThePeaksAreMadeOnceAndKeptBesideThePreviewCopy) {
    const Project p = project(beeps);
    auto m = open(p, true);
    EXPECT_TRUE(m->timeline()->hasPeaks());
    EXPECT_FALSE(m->timeline()->makingPeaks());
    const auto folder = PreviewMedia::folder(cache.path(), p.id.text());
    ASSERT_TRUE(std::filesystem::exists(Waveform::file(folder)));
    const auto written = std::filesystem::last_write_time(Waveform::file(folder));

    // The next opening reads them back instead of making them again.
    m.reset();
    m = open(p, true);
    EXPECT_TRUE(m->timeline()->hasPeaks());
    EXPECT_EQ(std::filesystem::last_write_time(Waveform::file(folder)), written);
    EXPECT_EQ(*m->timeline()->peaks(), *Waveform::load(folder, m->videoFile()));
}

TEST_F(EditorTimelineTest, AVideoWithoutSoundHasNoWaveformAndItsLinesStillMove) {
    testing::VideoSpec silent = beeps;
    silent.audio = false;
    auto m = open(project(silent));
    EXPECT_FALSE(m->timeline()->hasPeaks());
    EXPECT_FALSE(m->timeline()->makingPeaks());
    EXPECT_TRUE(m->timeline()->silences().empty());
    const QString id = QString::fromStdString(m->project().lines[1].id.text());
    m->captions()->dragLine(id, 3);
    m->captions()->endTimeDrag();
    EXPECT_DOUBLE_EQ(m->project().lines[1].start(), 3);
}

TEST_F(EditorTimelineTest, DragsSnapToSilencesCutsAndShotChanges) {
    Project p = project(beeps);
    p.cuts = {Cut{4.7, 5.1, CutKind::pause}};
    p.camera.shots = {CameraShot{0, 3.3, 0.1, {}, {}}, CameraShot{3.3, 6, 0.1, {}, {}}};
    auto m = open(p);
    const QString second = QString::fromStdString(p.lines[1].id.text());
    // The sound is quiet from 0.5 s to 2 s, but for the words in it: the
    // silence after "two" starts where the beep ends.
    const auto& quiet = m->timeline()->silences();
    ASSERT_FALSE(quiet.empty());
    EXPECT_NEAR(quiet.front().start, 0.5, 0.03);
    EXPECT_NEAR(quiet.front().end, 2.0, 0.03);
    EXPECT_NEAR(m->timeline()->snapped(1.95, second, 0.1), quiet.front().end, 1e-9);
    EXPECT_DOUBLE_EQ(m->timeline()->snapped(3.25, second, 0.1), 3.3);
    EXPECT_DOUBLE_EQ(m->timeline()->snapped(4.75, second, 0.1), 4.7);
    EXPECT_DOUBLE_EQ(m->timeline()->snapped(2.15, {}, 0.1), 2.1) << "the words of every line";
    EXPECT_DOUBLE_EQ(m->timeline()->snapped(2.15, second, 0.01), 2.15) << "nothing so near";
}

TEST_F(EditorTimelineTest, EachDragIsOneStepAndAKeyHeldDownIsOneToo) {
    auto m = open(project(beeps));
    const Project before = m->project();
    const QString first = QString::fromStdString(before.lines[0].id.text());
    const QString second = QString::fromStdString(before.lines[1].id.text());
    const QString two = QString::fromStdString(before.lines[0].words[1].id.text());

    struct Drag {
        const char* undo;
        std::function<void(double)> move;
        std::vector<double> through;
        std::function<double(const Project&)> result;
        double expected;
    };
    const Drag drags[] = {
        {"Undo Move Caption Start", [&](double t) { m->captions()->dragLineStart(second, t); }, {2.0, 1.4, 1.6},
         [](const Project& p) { return p.lines[1].start(); }, 1.6},
        {"Undo Move Caption End", [&](double t) { m->captions()->dragLineEnd(first, t); }, {0.8, 9, 1.2},
         [](const Project& p) { return p.lines[0].end(); }, 1.2},
        {"Undo Move Word Boundary", [&](double t) { m->captions()->dragWordStart(first, two, t); }, {0.4, 0.2, 0.35},
         [](const Project& p) { return p.lines[0].words[1].start; }, 0.35},
        {"Undo Move Caption", [&](double t) { m->captions()->dragLine(second, t); }, {3, 0, 4},
         [](const Project& p) { return p.lines[1].start(); }, 4},
    };
    for (const Drag& d : drags) {
        for (double t : d.through) d.move(t);
        m->captions()->endTimeDrag();
        EXPECT_NEAR(d.result(m->project()), d.expected, 1e-9) << d.undo;
        EXPECT_EQ(m->undoText().toStdString(), d.undo);
        m->undo();
        EXPECT_EQ(m->project().lines, before.lines) << d.undo << ": the whole drag goes back at once";
    }
    // A drag past the line before stops at its end.
    m->captions()->dragLine(second, 0);
    m->captions()->endTimeDrag();
    EXPECT_DOUBLE_EQ(m->project().lines[1].start(), before.lines[0].end());
    m->undo();

    // Presses of a key held down: one step; another key: a step of its own.
    for (int i = 0; i < 5; ++i) m->captions()->nudgeLineStart(second, -0.1);
    EXPECT_NEAR(m->project().lines[1].start(), 1.6, 1e-9);
    for (int i = 0; i < 3; ++i) m->captions()->nudgeLine(second, 0.1);
    EXPECT_NEAR(m->project().lines[1].start(), 1.9, 1e-9);
    m->undo();
    EXPECT_NEAR(m->project().lines[1].start(), 1.6, 1e-9);
    m->undo();
    EXPECT_EQ(m->project().lines, before.lines);
}

TEST_F(EditorTimelineTest, ATrimDragIsOneStepAndTheCutsItPassedOverComeBack) {
    Project p = project(beeps);
    p.cuts = {Cut{0.7, 1.8, CutKind::pause}, Cut{2.7, 3.8, CutKind::pause}};
    auto m = open(p);
    for (double t : {1.0, 2.5, 1.9}) m->format()->dragTrimStart(t);
    EXPECT_DOUBLE_EQ(m->project().trimStart, 1.9);
    EXPECT_EQ(m->project().cuts, (std::vector<Cut>{{2.7, 3.8, CutKind::pause}}));
    m->format()->dragTrimStart(0.5);
    m->format()->dragTrimStart(0.2);
    EXPECT_EQ(m->project().cuts, p.cuts) << "a cut the drag passed over is kept";
    m->format()->endTrimDrag();
    EXPECT_EQ(m->undoText(), "Undo Trim");

    for (double t : {9.0, 5.0}) m->format()->dragTrimEnd(t);
    m->format()->endTrimDrag();
    EXPECT_DOUBLE_EQ(m->project().trimEnd, 5);
    m->undo();
    EXPECT_DOUBLE_EQ(m->project().trimEnd, 6);
    m->undo();
    EXPECT_DOUBLE_EQ(m->project().trimStart, 0);
    EXPECT_FALSE(m->canUndo());
}

}  // namespace
}  // namespace orvana
