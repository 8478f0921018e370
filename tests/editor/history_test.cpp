// Undo and redo: through the editor model for every kind of user action,
// and the history on its own for merging and size.
#include "editor/editor_model.h"
#include "editor/history.h"

#include "fixtures/videos.h"
#include "model/builder.h"
#include "support/process.h"
#include "support/words.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvana {
namespace {

using testing::word;

// Checks undo and redo at two levels: through the editor model, where user actions become named
// steps, and on the history alone, where the test passes in the projects and the clock times
// itself. A step is recorded from the project before and after a change; undo and redo take the
// current project and return a new one, so what changed outside the steps can survive. The
// captions come from this helper, which sets a 0.4 s word every 0.5 s and groups them by three: 7
// words give three lines, the last word at 3.0 to 3.4 s.
std::vector<CaptionLine> someLines(int words) {
    std::vector<Word> all;
    for (int i = 0; i < words; ++i) all.push_back(word("word" + std::to_string(i), i * 0.5, i * 0.5 + 0.4));
    return CaptionBuilder::group(all, 3);
}

class UndoTest : public ::testing::Test {
protected:
    testing::TempDir library;
    ProjectStore store{std::filesystem::path(library.path())};

    // Also adds the project to the store; the returned copy is what the tests compare with after
    // an undo.
    Project sample() {
        Project p = ProjectStore::makeProject(testing::video({.seconds = 4}), store.root(), false);
        p.languageID = "en-US";
        p.lines = someLines(7);  // three lines, inside the 4 s video
        store.add(p);
        return p;
    }

    // The language list is replaced by a fixed one, so results do not depend on what is installed.
    // The model is not loaded here; a test that needs the list calls load() itself.
    std::unique_ptr<EditorModel> open(const Project& p, EditorModel::Services s = EditorModel::Services::installed()) {
        s.languages = [] { return std::vector<Transcriber::Language>{{"en-US", "English"}}; };
        return std::make_unique<EditorModel>(p, store, std::move(s));
    }
};

TEST_F(UndoTest, EveryActionIsOneStepUndoneAndRedoneExactly) {
    const Project p = sample();
    struct Case {
        const char* name;  // as the menu shows it
        std::function<void(EditorModel&)> act;
    };
    const std::vector<Case> cases{
        {"Edit Caption", [](EditorModel& m) { m.captions()->setText("new words here too", 1); }},
        {"Words per Line", [](EditorModel& m) { m.captions()->setMaxWords(2); }},
        {"Characters per Line", [](EditorModel& m) { m.captions()->setMaxChars(12); }},
        {"Position", [](EditorModel& m) { m.look()->setPosition("top"); }},
        {"Position", [](EditorModel& m) { m.look()->dragCaptions(0.75, 0.5); }},
        {"Move All Captions", [](EditorModel& m) { m.captions()->shiftAll(0.1); }},
        {"Move Caption", [](EditorModel& m) { m.captions()->shiftLine(2, -0.1); }},
        {"Split Caption", [](EditorModel& m) { m.captions()->split(0, 1); }},
        {"Join Captions", [](EditorModel& m) { m.captions()->merge(1); }},
        {"Delete Caption", [](EditorModel& m) { m.captions()->deleteLine(2); }},
        {"Emphasis", [](EditorModel& m) { m.captions()->toggleEmphasis(0, 2); }},
        {"Pick Emphasis Words", [](EditorModel& m) { m.captions()->autoEmphasis(); }},
        {"Caption Style", [](EditorModel& m) { m.look()->applyPreset(StyleKind::typewriter); }},
        {"Trim", [](EditorModel& m) { m.format()->setTrim(0.5, 3.0); }},
        {"Shape", [](EditorModel& m) { m.format()->setAspect("square"); }},
        {"Text Colour", [](EditorModel& m) { m.look()->setTextColor(Qt::red); }},
        {"Keep the Speaker in Frame", [](EditorModel& m) { m.format()->setFollowFaces(false); }},
    };
    for (const Case& c : cases) {
        auto m = open(p);
        c.act(*m);
        const Project after = m->project();
        ASSERT_NE(after, p) << c.name;
        EXPECT_EQ(m->undoText().toStdString(), std::string("Undo ") + c.name);
        m->undo();
        EXPECT_EQ(m->project(), p) << c.name;
        EXPECT_FALSE(m->canUndo()) << c.name;
        EXPECT_EQ(m->redoText().toStdString(), std::string("Redo ") + c.name);
        m->redo();
        EXPECT_EQ(m->project(), after) << c.name;
        EXPECT_FALSE(m->canRedo()) << c.name;
    }
}

TEST_F(UndoTest, ADragOrTypingIsOneStepAndANewEditDropsTheRedo) {
    const Project p = sample();
    auto m = open(p);
    for (double size : {0.05, 0.06, 0.07, 0.08}) m->look()->setSize(size);
    for (QString name : {"H", "Ho", "Hol", "Holi"}) m->format()->setName(name);
    EXPECT_EQ(m->history().size(), 2u);
    m->undo();
    EXPECT_EQ(m->project().name, p.name);
    EXPECT_DOUBLE_EQ(m->project().style.size, 0.08);
    m->undo();
    EXPECT_EQ(m->project(), p);

    m->redo();
    EXPECT_TRUE(m->canRedo());
    m->captions()->deleteLine(0);
    EXPECT_FALSE(m->canRedo());
    EXPECT_EQ(m->undoText(), "Undo Delete Caption");
    m->undo();
    EXPECT_DOUBLE_EQ(m->project().style.size, 0.08);
    EXPECT_EQ(m->project().lines, p.lines);
}

// The camera path's shots are found in the video, not made by steps, and
// may be found anew after a step: undo and redo then move only the user's
// part (the switch, the placements by hand, by the start of their shot)
// and keep the shots found last.
TEST(History, UndoKeepsTheShotsFoundAfterAStep) {
    Project before;
    before.camera = {true, {CameraShot{0, 2, 0.1, {0.3}, std::nullopt}, CameraShot{2, 4, 0.1, {0.6}, std::nullopt}}};
    Project after = before;
    after.camera.shots[1].manual = 0.7;  // placed by hand
    EditHistory h;
    h.record(before, after, {"Place the Picture", {}}, 0);

    Project found = after;  // searched again meanwhile: other centres, one shot more, the placement kept
    // The shot starting at 2 now ends at 3 instead of 4 but keeps its 0.7, so a placement can be
    // matched by the start and not by the whole span.
    found.camera.shots = {CameraShot{0, 2, 0.1, {0.35}, std::nullopt}, CameraShot{2, 3, 0.1, {0.65}, 0.7},
                          CameraShot{3, 4, 0.1, {0.2}, std::nullopt}};
    const auto undone = h.undo(found);
    ASSERT_TRUE(undone);
    CameraPath expected = found.camera;
    // Undo should take away just the hand placement; the new centres and the third shot stay.
    expected.shots[1].manual.reset();
    EXPECT_EQ(undone->camera, expected);
    const auto redone = h.redo(*undone);
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->camera, found.camera);

    // The switch goes back alone; the shots found stay.
    Project off = found;
    off.camera.follow = false;
    h.record(found, off, {"Keep the Speaker in Frame", {}}, 10);
    Project refound = off;
    // Stands for another search that ends with one shot fewer; undoing the switch must not bring
    // that shot back.
    refound.camera.shots.pop_back();
    const auto on = h.undo(refound);
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->camera.follow);
    EXPECT_EQ(on->camera.shots, refound.camera.shots);
}

TEST_F(UndoTest, WhatTheUserDidNotDoIsNoStepAndSurvivesUndo) {
    Project p = sample();
    p.languageID = "xx-XX";
    store.save(p);
    auto m = open(p);
    QSignalSpy languages(m->captions(), &CaptionsPart::languagesChanged);
    m->load();
    ASSERT_TRUE(languages.wait(20000));
    EXPECT_EQ(m->project().languageID, "en-US");
    EXPECT_FALSE(m->canUndo());
    m->setProject(m->project());  // an equal assignment
    m->captions()->clearEmphasis();          // nothing to clear
    EXPECT_FALSE(m->canUndo());

    m->format()->setName("Renamed");
    m->undo();
    EXPECT_EQ(m->project().name, p.name);
    EXPECT_EQ(m->project().languageID, "en-US");
}

TEST_F(UndoTest, MakingCaptionsIsAStepThatUndoes) {
    const Project p = sample();
    testing::TempDir exports;
    auto s = EditorModel::Services::installed();
    s.transcribe = [](const std::filesystem::path&, const std::string&, const SpeechText::Rules&,
                      const Transcriber::Status&, std::stop_token, const EditorModel::Services::VoiceUnusable&,
                      const std::filesystem::path&) {
        return std::vector<Word>{word("fresh", 0.1, 0.4), word("words", 0.5, 0.9)};
    };
    auto m = open(p, s);
    QSignalSpy status(m.get(), &EditorModel::statusChanged);
    m->captions()->makeCaptions();
    while (m->status()) ASSERT_TRUE(status.wait(20000));
    ASSERT_EQ(m->project().lines.size(), 1u);
    EXPECT_EQ(m->undoText(), "Undo Make Captions");
    m->undo();
    EXPECT_EQ(m->project().lines, p.lines);
}

TEST(EditHistory, ChangesOfOneKindMergeOnlyWithinTheWindow) {
    // At most 300 steps, and changes of one kind merge when they come within 1 s.
    EditHistory h(300, 1.0);
    Project a;
    Project b = a, c = a, d = a;
    b.style.size = 0.05;
    c.style.size = 0.06;
    d.style.size = 0.07;
    h.record(a, b, {"Size", "size"}, 10.0);
    // 0.8 s after the last change, so it joins that step; the next comes 1.7 s later and does not.
    h.record(b, c, {"Size", "size"}, 10.8);
    h.record(c, d, {"Size", "size"}, 12.5);  // after a pause: a step of its own
    EXPECT_EQ(h.size(), 2u);
    EXPECT_EQ(h.undo(d), c);
    // Goes straight from c to a: b was only a stage within the merged step.
    EXPECT_EQ(h.undo(c), a);

    // A burst that returns to its start leaves no step.
    EditHistory back;
    back.record(a, b, {"Size", "size"}, 1.0);
    back.record(b, a, {"Size", "size"}, 1.1);
    EXPECT_FALSE(back.canUndo());
}

TEST(EditHistory, AStepHoldsOnlyTheLinesItChangedAndTheHistoryIsBounded) {
    Project p;
    p.lines = someLines(2400);  // 800 lines, a long video
    EditHistory h(200);
    Project current = p;
    for (int i = 0; i < 250; ++i) {
        Project next = current;
        // Three lines further each time; the last is 249 * 3 = 747, below 800, so no line is
        // edited twice.
        const auto line = static_cast<std::size_t>(i * 3 % next.lines.size());
        next.lines[line] = *CaptionBuilder::edit(next.lines[line], "edit " + std::to_string(i));
        // With no merge key and 2 s between the changes, each edit stays a step of its own.
        h.record(current, next, {"Edit Caption", {}}, i * 2.0);
        current = std::move(next);
    }
    // Of 250 edits the oldest 50 have been dropped, so the undos below end at the project as it
    // was after the first 50.
    EXPECT_EQ(h.size(), 200u);
    EXPECT_LT(h.bytes(), 200u * 4096u);  // a copy of the lines would be some 400 kB a step
    // Each undo must be given the project the one before returned, since a step holds only its own
    // change and not a whole project.
    for (int i = 0; i < 200; ++i) current = *h.undo(current);
    EXPECT_FALSE(h.canUndo());
}

// With the crop following the speaker through an hour of video (36 000
// points of path), a step keeps only what the user did: a name, or a shot
// placed by hand, costs bytes, not the path. And the count sees every
// field a step keeps, the words for this video among them.
TEST(EditHistory, AStepKeepsOnlyTheUsersPartOfTheCameraPathAndCountsWhatItKeeps) {
    Project p;
    p.camera.follow = true;
    for (int shot = 0; shot < 60; ++shot)
        p.camera.shots.push_back(CameraShot{shot * 60.0, shot * 60.0 + 60, 0.1, std::vector<double>(600, 0.5), std::nullopt});
    EditHistory h(300);
    Project current = p;
    for (int i = 0; i < 300; ++i) {
        Project next = current;
        if (i % 2) next.name = "Take " + std::to_string(i);
        else next.camera.shots[static_cast<std::size_t>(i % 60)].manual = 0.25 + i * 0.001;
        h.record(current, next, {i % 2 ? "Rename" : "Place the Picture", {}}, i * 2.0);
        current = std::move(next);
    }
    EXPECT_EQ(h.size(), 300u);
    EXPECT_LT(h.bytes(), 300u * 4096u) << "the path itself would be some 600 kB a step";
    for (int i = 0; i < 300; ++i) current = *h.undo(current);
    EXPECT_EQ(current.camera, p.camera);
    EXPECT_EQ(current.name, p.name);

    EditHistory words;
    Project listed = p;
    listed.vocabulary = std::vector<std::string>(1000, std::string(100, 'w'));
    words.record(p, listed, {"Words for This Video", {}}, 0);
    EXPECT_GT(words.bytes(), 100'000u) << "the list's bytes are counted";
}


// An hour of video: 1 700 lines and the crop following the speaker (36 000
// points of path). Three hundred steps of what a user does to it, a whole
// list changed in every third (Move All Captions), fit the default budget;
// under a smaller one the oldest go. Either way the history never holds
// more than its budget, the steps it kept undo and redo exactly, and the
// camera path comes back as it was.
TEST(EditHistory, AnHourOfStepsStaysWithinTheByteBudget) {
    Project p;
    p.duration = 3600;
    p.lines = someLines(5100);
    ASSERT_EQ(p.lines.size(), 1700u);
    p.camera.follow = true;
    for (int shot = 0; shot < 60; ++shot)
        p.camera.shots.push_back(CameraShot{shot * 60.0, shot * 60.0 + 60, 0.1, std::vector<double>(600, 0.5), std::nullopt});

    struct Budget {
        std::size_t bytes;
        bool keepsEvery;  // all 300 steps fit
    };
    for (const Budget budget : {Budget{EditHistory::defaultBudget, true}, Budget{std::size_t{16} << 20, false}}) {
        EditHistory h(300, 1.0, budget.bytes);
        std::vector<Project> values{p};
        for (int i = 0; i < 300; ++i) {
            Project next = values.back();
            switch (i % 3) {
            case 0: next.lines = CaptionBuilder::shift(next.lines, i % 2 ? -0.1 : 0.1, std::nullopt, p.duration); break;
            case 1: next.camera.shots[static_cast<std::size_t>(i % 60)].manual = 0.25 + i * 0.001; break;
            default: next.lines[static_cast<std::size_t>(i * 7 % 1700)].words[0].text = "said" + std::to_string(i);
            }
            h.record(values.back(), next, {"step", {}}, i * 2.0);
            values.push_back(std::move(next));
            ASSERT_LE(h.bytes(), budget.bytes) << "after step " << i;
        }
        EXPECT_EQ(h.size() == 300u, budget.keepsEvery) << h.size() << " steps in " << h.bytes() << " bytes";
        EXPECT_GT(h.size(), 60u);
        Project current = values.back();
        for (std::size_t k = 1; k <= h.size(); ++k) {
            current = *h.undo(current);
            ASSERT_EQ(current, values[values.size() - 1 - k]) << "undo " << k;
            ASSERT_LE(h.bytes(), budget.bytes);
        }
        EXPECT_FALSE(h.canUndo());
        while (h.canRedo()) current = *h.redo(current);
        EXPECT_EQ(current, values.back());
        EXPECT_LE(h.bytes(), budget.bytes);
    }
}

}  // namespace
}  // namespace orvana
