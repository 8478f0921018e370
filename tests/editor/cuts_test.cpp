// The editor model's cuts on real fixture videos: pauses found in the
// sound on a worker, filler words, single cuts taken back, each one undo
// step, and a video without sound refused with the project unchanged.
#include "editor/editor_model.h"

#include "fixtures/videos.h"
#include "support/process.h"
#include "support/scripted_speech.h"
#include "support/words.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvana {
namespace {

constexpr int wait = 20000;  // ms a signal may take on a loaded machine; never reached when all is well

class EditorCutsTest : public ::testing::Test {
protected:
    testing::TempDir library;
    testing::TempDir exports;
    ProjectStore store{std::filesystem::path(library.path())};
    testing::ScriptedSpeech speech;

    std::unique_ptr<EditorModel> open(const testing::VideoSpec& spec, const std::function<void(Project&)>& edit = {}) {
        Project p = ProjectStore::makeProject(testing::video(spec), store.root(), false);
        p.languageID = "en-US";
        if (edit) edit(p);
        store.add(p);
        auto m = std::make_unique<EditorModel>(p, store, speech.services(exports.path()));
        QSignalSpy rebuilt(m->playback(), &PlaybackPart::previewRebuilt);
        m->load();
        EXPECT_TRUE(rebuilt.wait(wait));
        return m;
    }

    // Waits until the job looking for pauses has ended and its result is in.
    static void finish(EditorModel& m) {
        QSignalSpy status(&m, &EditorModel::statusChanged);
        while (m.status()) ASSERT_TRUE(status.wait(wait));
    }
};

// A beep of 0.5 s at the start of every 2 s, 6 s long.
const testing::VideoSpec beeps{.width = 160, .height = 120, .seconds = 6,
                               .audioFilter = "volume=enable='gte(mod(t,2),0.5)':volume=0"};

TEST_F(EditorCutsTest, PausesAreFoundOnAWorkerAndCutInOneStep) {
    auto m = open(beeps);
    EXPECT_FALSE(m->format()->removePauses());
    EXPECT_DOUBLE_EQ(m->format()->outputLength(), 6);
    m->format()->setRemovePauses(true);
    EXPECT_EQ(m->status(), std::optional<std::string>("Finding pauses…"));
    finish(*m);
    EXPECT_FALSE(m->errorText()) << *m->errorText();
    ASSERT_EQ(m->project().cuts.size(), 3u);
    EXPECT_TRUE(m->format()->removePauses());
    EXPECT_NEAR(m->format()->outputLength(), 6 - 1.2 - 1.2 - 1.35, 0.1);
    EXPECT_EQ(m->undoText(), "Undo Remove Pauses");

    m->undo();
    EXPECT_TRUE(m->project().cuts.empty());
    m->redo();
    EXPECT_EQ(m->project().cuts.size(), 3u);

    m->format()->keepCut(1);
    EXPECT_EQ(m->project().cuts.size(), 2u);
    EXPECT_EQ(m->undoText(), "Undo Keep Pause");
    m->format()->setRemovePauses(false);
    EXPECT_TRUE(m->project().cuts.empty());
    EXPECT_DOUBLE_EQ(m->format()->outputLength(), 6);
}

TEST_F(EditorCutsTest, FillerWordsAreCutAndKeptByRequest) {
    auto m = open({.width = 160, .height = 120, .seconds = 3}, [](Project& p) {
        auto um = testing::word("um", 1.0, 1.4);
        um.filler = true;
        p.fillers = {um};
        p.lines = {{Uuid::random(), {testing::word("Hello", 0.2, 0.8), testing::word("there", 1.5, 2)}}};
    });
    EXPECT_EQ(m->format()->fillerCount(), 1);
    m->format()->setRemoveFillers(true);
    ASSERT_EQ(m->project().cuts.size(), 1u);
    EXPECT_EQ(m->project().cuts[0], (Cut{1.0, 1.4, CutKind::filler}));
    EXPECT_NEAR(m->format()->outputLength(), 2.6, 1e-9);
    EXPECT_EQ(m->undoText(), "Undo Remove Filler Words");
    EXPECT_EQ(m->project().lines[0].text(), "Hello there") << "the captions keep their words";
    m->format()->setRemoveFillers(false);
    EXPECT_TRUE(m->project().cuts.empty());
    m->undo();
    EXPECT_EQ(m->project().cuts.size(), 1u);
}

TEST_F(EditorCutsTest, CutsMadeHereAndThereMeetAChangeByAnotherProgram) {
    auto m = open({.width = 160, .height = 120, .seconds = 3}, [](Project& p) {
        auto um = testing::word("um", 1.0, 1.4);
        um.filler = true;
        p.fillers = {um};
    });
    const auto folder = store.root() / m->project().id.text();
    m->format()->setRemoveFillers(true);  // not saved yet
    m->diskChanged(changeProjectFile(folder, [](Project& d) { d.name = "Theirs"; }));
    EXPECT_EQ(m->project().name, "Theirs");
    EXPECT_EQ(m->project().cuts, (std::vector<Cut>{{1.0, 1.4, CutKind::filler}})) << "the cut made here stays";
    ASSERT_TRUE(QSignalSpy(m.get(), &EditorModel::saved).wait(wait));

    // orvana-cli cut, say, takes it back while the window is open.
    m->diskChanged(changeProjectFile(folder, [](Project& d) { d.cuts.clear(); }));
    EXPECT_TRUE(m->project().cuts.empty());
}

// A trim moved past a cut leaves the cut behind, as the file reads it
// back: what is saved is what is edited, so the edits settle (nothing is
// written again at the next switch), the list shows only cuts inside the
// trim, and cuts another program takes back stay taken back.
TEST_F(EditorCutsTest, ATrimMovedPastACutLeavesItBehind) {
    auto m = open({.width = 160, .height = 120, .seconds = 4, .audio = false},
                  [](Project& p) { p.cuts = {{1.0, 1.5, CutKind::pause}, {2.5, 3.0, CutKind::pause}}; });
    const auto folder = store.root() / m->project().id.text();
    m->format()->setTrimStart(2.0);
    EXPECT_EQ(m->project().cuts, (std::vector<Cut>{{2.5, 3.0, CutKind::pause}}));
    EXPECT_EQ(m->format()->cutList().size(), 1);
    m->flushSave();
    EXPECT_FALSE(m->hasUnsavedEdits()) << "the saved project reads back as edited";

    m->diskChanged(changeProjectFile(folder, [](Project& d) { d.cuts.clear(); }));  // orvana-cli cut --none
    EXPECT_TRUE(m->project().cuts.empty()) << "not put back by the merge";
    m->undo();
    EXPECT_TRUE(m->project().cuts.empty()) << "the history began again with the other program's change";
}

TEST_F(EditorCutsTest, ThePreviewCountsOutputTimeAndPlaysOnPastACut) {
    auto m = open({.width = 160, .height = 120, .seconds = 4, .audio = false},
                  [](Project& p) { p.cuts = {{1.0, 2.0, CutKind::pause}}; });
    EXPECT_DOUBLE_EQ(m->format()->outputLength(), 3);
    QSignalSpy seeked(m->playback()->player(), &PreviewPlayer::frameShown);
    m->playback()->seek(1.5);
    EXPECT_DOUBLE_EQ(m->playback()->time(), 1.5);
    ASSERT_TRUE(seeked.wait(wait));
    EXPECT_DOUBLE_EQ(m->playback()->player()->duration(), 3) << "the player plays the output";
    EXPECT_DOUBLE_EQ(m->playback()->player()->currentTime(), 1.5);

    m->playback()->seek(0.6);
    m->playback()->togglePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->playback()->time() > 1.3; }, wait));
    EXPECT_TRUE(m->playback()->playing()) << "the player went on over the join";
    m->playback()->togglePlay();

    // Taking the cut back keeps the play head on the moment it showed.
    const double before = m->playback()->time();
    m->format()->keepCut(0);
    EXPECT_NEAR(m->playback()->time(), before + 1, 1e-9);
}

TEST_F(EditorCutsTest, AVideoWithoutSoundHasNoPausesToRemove) {
    auto m = open({.width = 160, .height = 120, .seconds = 2, .audio = false});
    m->format()->setRemovePauses(true);
    finish(*m);
    ASSERT_TRUE(m->errorText());
    EXPECT_NE(m->errorText()->find("no sound"), std::string::npos) << *m->errorText();
    EXPECT_TRUE(m->project().cuts.empty());
    EXPECT_FALSE(m->canUndo());
}

}  // namespace
}  // namespace orvana
