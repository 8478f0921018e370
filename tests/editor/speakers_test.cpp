// The editor's speakers part on a real project store: renaming,
// recolouring, merging and giving lines to another speaker, each one undo
// step; finding the speakers again with a search the test drives; and a
// project without speakers left as it was.
#include "editor/editor_model.h"

#include "fixtures/videos.h"
#include "model/subtitles.h"
#include "support/process.h"
#include "support/scripted_speech.h"
#include "support/words.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace orvana {
namespace {

using testing::word;

constexpr int wait = 20000;  // ms a signal may take on a loaded machine; never reached when all is well

// An empty speaker makes a line said by nobody, as in a project whose speakers were never found.
CaptionLine line(std::vector<Word> words, std::optional<int> speaker) {
    CaptionLine l;
    l.words = std::move(words);
    l.speaker = speaker;
    return l;
}

// Five lines, a second apart, said by speakers 0 0 1 1 2.
std::vector<CaptionLine> conversation() {
    // Speaker 0 says three words (so, tell, me) and speakers 1 and 2 say two each. The test that
    // keeps names and colours counts on speaker 0 having more words than speaker 2.
    return {line({word("so", 0.0, 0.4), word("tell", 0.4, 0.8)}, 0), line({word("me", 1.0, 1.4)}, 0),
            line({word("well", 2.0, 2.4)}, 1), line({word("yes", 3.0, 3.4)}, 1),
            line({word("right", 4.0, 4.4), word("then", 4.4, 4.8)}, 2)};
}

// Compares who says each line without the words, times and ids, so an expected value can be a
// short list such as 0, 0, 1, 1, 2.
std::vector<std::optional<int>> speakersOf(const std::vector<CaptionLine>& lines) {
    std::vector<std::optional<int>> out;
    for (const auto& l : lines) out.push_back(l.speaker);
    return out;
}

// A speaker search the test drives: it reports half done, then waits
// until released (or stopped) and returns `turns`.
struct ScriptedSearch {
    std::mutex m;
    // The _any kind is needed because it is the one whose wait takes a stop token; a plain
    // condition_variable would sleep through a stop.
    std::condition_variable_any cv;
    // Stays set once released, so a test that calls release() before findAgain() gets a search
    // that runs straight through.
    bool released = false;
    int calls = 0;
    int askedCount = -1;
    std::vector<CaptionLine> givenLines;
    // Set by the test before the search is released. The speaker numbers in it are the search's
    // own and need not start at 0 or be in order.
    std::vector<SpeakerTurn> turns;

    void release() {
        // Setting the flag under the lock keeps it from slipping in between the search's look at
        // it and its sleep, which would lose the wake-up.
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
};

class SpeakersPartTest : public ::testing::Test {
protected:
    testing::TempDir library;
    ProjectStore store{std::filesystem::path(library.path())};
    testing::ScriptedSpeech speech;
    ScriptedSearch search;
    // Read when open() runs, so it must be changed before the model is opened; a model already
    // open keeps the services it was given.
    bool withSearch = true;

    // Stores a project changed by `edit` and opens a model on it. The edit happens before the
    // model exists, so it is not an undo step, and a test can take canUndo() being false to mean
    // that its own commands left nothing behind.
    std::unique_ptr<EditorModel> open(const std::function<void(Project&)>& edit) {
        Project p = ProjectStore::makeProject(testing::video({.width = 160, .height = 120, .seconds = 1}), store.root(), false);
        p.languageID = "en-US";
        edit(p);
        store.add(p);
        auto services = speech.services();
        if (withSearch)
            services.findSpeakers = [this](const std::filesystem::path&, const std::vector<CaptionLine>& lines, int count,
                                           std::stop_token stop, const std::function<void(double)>& progress) {
                {
                    // The lock ends with this block, before progress is reported, so the callback
                    // never runs while the mutex is held.
                    std::lock_guard lock(search.m);
                    ++search.calls;
                    search.askedCount = count;
                    search.givenLines = lines;
                }
                // Reported after the call is recorded and before the wait. A test that sees a
                // valid progressValue() therefore knows that the search has started and been
                // counted.
                progress(0.5);
                std::unique_lock lock(search.m);
                // Wakes on release() or on a stop request, whichever comes first.
                search.cv.wait(lock, stop, [&] { return search.released; });
                // Asked after the wait whatever ended it, so a search that was both stopped and
                // released still ends as cancelled and its turns are not returned.
                if (stop.stop_requested()) throw Cancelled();
                return search.turns;
            };
        return std::make_unique<EditorModel>(p, store, services);
    }

    std::unique_ptr<EditorModel> openConversation() {
        return open([](Project& p) {
            p.lines = conversation();
            p.speakers = Speakers::defaults(3);
        });
    }

    // Runs the event loop until no job has a status. It loops because statusChanged may also come
    // when one status text replaces another. The ASSERT returns from this helper alone, so after a
    // timeout the calling test goes on to its own checks.
    static void finish(EditorModel& m) {
        QSignalSpy status(&m, &EditorModel::statusChanged);
        while (m.status()) ASSERT_TRUE(status.wait(wait));
    }
};

TEST_F(SpeakersPartTest, EachCommandIsOneStepThatUndoTakesBack) {
    struct Case {
        const char* undo;
        std::function<void(EditorModel&)> command;
        std::function<void(const Project&)> check;
    };
    const std::vector<Case> cases{
        {"Undo Rename Speaker", [](EditorModel& m) { m.speakers()->rename(1, "  Anna  "); },
         [](const Project& p) { EXPECT_EQ(p.speakers[1].name, "Anna"); }},
        {"Undo Speaker Colour", [](EditorModel& m) { m.speakers()->setColour(2, QColor(255, 0, 0)); },
         [](const Project& p) { EXPECT_EQ(p.speakers[2].colour, (RGBA{1, 0, 0, 1})); }},
        {"Undo Merge Speakers", [](EditorModel& m) { m.speakers()->mergeInto(2, 0); },
         [](const Project& p) {
             ASSERT_EQ(p.speakers.size(), 2u);
             EXPECT_EQ(speakersOf(p.lines), (std::vector<std::optional<int>>{0, 0, 1, 1, 0}));
         }},
        {"Undo Change Speaker",
         [](EditorModel& m) { m.speakers()->setSpeakerForLineID(QString::fromStdString(m.project().lines[2].id.text()), 0, false); },
         [](const Project& p) { EXPECT_EQ(speakersOf(p.lines), (std::vector<std::optional<int>>{0, 0, 0, 1, 2})); }},
        {"Undo Change Speaker",
         [](EditorModel& m) { m.speakers()->setSpeakerForLineID(QString::fromStdString(m.project().lines[2].id.text()), 2, true); },
         [](const Project& p) { EXPECT_EQ(speakersOf(p.lines), (std::vector<std::optional<int>>{0, 0, 2, 2, 2})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.undo);
        auto m = openConversation();
        // A copy, so that it still holds the old state after the command.
        const Project before = m->project();
        c.command(*m);
        c.check(m->project());
        EXPECT_EQ(m->undoText().toStdString(), c.undo);
        m->undo();
        EXPECT_EQ(m->project(), before);
        // The undo above emptied the history, so the command made exactly one step.
        EXPECT_FALSE(m->canUndo());
    }
}

TEST_F(SpeakersPartTest, TheListAndTheRowsFollowTheSpeakers) {
    auto m = openConversation();
    SpeakerListModel* list = m->speakers()->list();
    CaptionLinesModel* rows = m->captions()->lines();
    // Asks the model anew at each call, so the same helper shows the row before and after a
    // change.
    auto row = [&](int i) { return rows->data(rows->index(i), CaptionLinesModel::SpeakerRole).toMap(); };
    ASSERT_EQ(list->rowCount(), 3);
    // Lines are counted, not words: speaker 0 says three words in two lines.
    EXPECT_EQ(list->data(list->index(0), SpeakerListModel::LineCountRole).toInt(), 2);
    EXPECT_EQ(list->data(list->index(2), SpeakerListModel::LineCountRole).toInt(), 1);
    EXPECT_EQ(row(2)["name"].toString(), "Speaker 2");
    EXPECT_EQ(row(2)["initials"].toString(), "S2");
    EXPECT_EQ(row(2)["colour"].value<QColor>(), list->data(list->index(1), SpeakerListModel::ColourRole).value<QColor>());

    // A rename shows on its row of the list and on the lines' rows, in place.
    QSignalSpy reset(list, &QAbstractItemModel::modelReset);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    m->speakers()->rename(1, "Anna Berg");
    // A reset would mean the list was rebuilt; a rename has to keep its rows.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(list->data(list->index(1), SpeakerListModel::NameRole).toString(), "Anna Berg");
    EXPECT_EQ(row(3)["name"].toString(), "Anna Berg");
    EXPECT_EQ(row(3)["initials"].toString(), "AB");
    EXPECT_GE(changed.count(), 1);

    // Refused: an empty name, a speaker out of range, a merge into itself.
    for (auto command : std::vector<std::function<void()>>{
             [&] { m->speakers()->rename(0, "   "); }, [&] { m->speakers()->rename(3, "Zed"); },
             [&] { m->speakers()->mergeInto(1, 1); }, [&] { m->speakers()->mergeInto(0, 5); },
             [&] { m->speakers()->setSpeakerForLineID(QString::fromStdString(m->project().lines[0].id.text()), 3, false); },
             [&] { m->speakers()->setSpeakerForLineID("no such line", 1, false); }}) {
        const Project before = m->project();
        command();
        EXPECT_EQ(m->project(), before);
    }

    // Merging one of two leaves none: no list, rows of nobody.
    m->speakers()->mergeInto(2, 0);
    // Index 1 still means the same speaker, because the merge before it took out the last one in
    // the list.
    m->speakers()->mergeInto(1, 0);
    EXPECT_EQ(m->speakers()->count(), 0);
    EXPECT_EQ(list->rowCount(), 0);
    for (int i = 0; i < rows->rowCount(); ++i) EXPECT_FALSE(rows->data(rows->index(i), CaptionLinesModel::SpeakerRole).isValid());
}

TEST_F(SpeakersPartTest, FindingAgainReportsProgressAndTakesTheTurnsInOneStep) {
    auto m = open([](Project& p) {
        // One line where the voice changes after "hello there".
        p.lines = {line({word("hello", 0.0, 0.4), word("there", 0.4, 0.8), word("hi", 1.0, 1.4), word("you", 1.4, 1.8)},
                        std::nullopt)};
    });
    // The change at 0.9 falls in the pause between "there", which ends at 0.8, and "hi", which
    // starts at 1.0, so the line is split there. Voice 7 is heard first and becomes speaker 0, and
    // voice 3 becomes speaker 1: the numbering follows the order of speaking, not the search's
    // numbers.
    search.turns = {{0.0, 0.9, 7}, {0.9, 2.0, 3}};
    EXPECT_FALSE(m->project().style.colourBySpeaker);
    QSignalSpy finding(m->speakers(), &SpeakersPart::findingChanged);
    m->speakers()->findAgain(2);
    // True as soon as findAgain() returns, before the event loop has run. The search blocks on
    // another thread until the test releases it.
    EXPECT_TRUE(m->speakers()->finding());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->speakers()->progressValue().isValid(); }, wait));
    EXPECT_DOUBLE_EQ(m->speakers()->progressValue().toDouble(), 0.5);
    EXPECT_EQ(m->status(), std::optional<std::string>("Finding speakers…"));
    // One job at a time: a second press and Make captions wait their turn.
    m->speakers()->findAgain(0);
    m->captions()->makeCaptions();
    search.release();
    finish(*m);
    EXPECT_FALSE(m->speakers()->finding());
    EXPECT_FALSE(m->errorText());
    // One call, with the count of the first press: the second press was dropped rather than
    // queued, and the speech service was never asked for captions.
    EXPECT_EQ(search.calls, 1);
    EXPECT_EQ(search.askedCount, 2);
    EXPECT_EQ(speech.calls, 0);

    const Project& p = m->project();
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[0].text(), "hello there");
    EXPECT_EQ(p.lines[1].text(), "hi you");
    EXPECT_EQ(speakersOf(p.lines), (std::vector<std::optional<int>>{0, 1}));
    EXPECT_EQ(p.speakers, Speakers::defaults(2));
    EXPECT_TRUE(p.style.colourBySpeaker);
    EXPECT_EQ(m->speakers()->note(), "Found 2 speakers.");
    EXPECT_EQ(m->undoText(), "Undo Find Speakers");
    // One undo joins the split line again, empties the speakers and turns colouring by speaker
    // back off.
    m->undo();
    EXPECT_EQ(m->project().lines.size(), 1u);
    EXPECT_TRUE(m->project().speakers.empty());
    EXPECT_FALSE(m->project().style.colourBySpeaker);
    EXPECT_FALSE(m->canUndo());
}

TEST_F(SpeakersPartTest, FindingAgainKeepsTheNamesAndColoursChosenWithTheirSpeakers) {
    auto m = openConversation();
    m->speakers()->setColour(0, QColor(255, 0, 0));
    m->speakers()->rename(1, "Anna");
    m->speakers()->rename(2, "Carl");
    // The first two lines and the last are one voice now, the middle two another.
    search.turns = {{0, 1.9, 5}, {1.9, 3.9, 6}, {3.9, 10, 5}};
    // Released ahead of the search, which then finds the flag set and does not wait.
    search.release();
    m->speakers()->findAgain(0);
    finish(*m);
    EXPECT_EQ(speakersOf(m->project().lines), (std::vector<std::optional<int>>{0, 0, 1, 1, 0}));
    // Carl says fewer of the first voice's words than the first speaker.
    const std::vector<Speaker> kept{{"Speaker 1", RGBA{1, 0, 0, 1}}, {"Anna", Speakers::defaultColour(1)}};
    // Voice 5 has three words of the old speaker 0 and two of Carl's, so it takes the red colour
    // and the name "Speaker 1", and Carl's name goes. All of voice 6's words were Anna's.
    EXPECT_EQ(m->project().speakers, kept);
}

TEST_F(SpeakersPartTest, StopEndsTheSearchAtOnceWithoutAnErrorAndTheNextOneRuns) {
    auto m = openConversation();
    const Project before = m->project();
    search.turns = {{0, 2.5, 5}, {2.5, 10, 6}};
    m->speakers()->findAgain(0);
    // Without this wait the stop could come before the search was entered, and the count of two
    // calls below would not be certain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->speakers()->progressValue().isValid(); }, wait));
    m->stopCaptions();
    // Checked without running the event loop: stopping clears the state at once and does not wait
    // for the search to end.
    EXPECT_FALSE(m->status());
    EXPECT_FALSE(m->speakers()->finding());
    EXPECT_FALSE(m->speakers()->progressValue().isValid());
    EXPECT_EQ(m->project(), before);

    // The stopped search's end is dropped; the next one's turns are taken.
    m->speakers()->findAgain(0);
    // If the stopped search has not woken yet, this may wake it too, but it sees its stop request
    // and still ends as cancelled.
    search.release();
    finish(*m);
    EXPECT_EQ(search.calls, 2);
    EXPECT_FALSE(m->errorText());
    EXPECT_EQ(speakersOf(m->project().lines), (std::vector<std::optional<int>>{0, 0, 0, 1, 1}));
    EXPECT_EQ(m->project().speakers.size(), 2u);
}

TEST_F(SpeakersPartTest, AProjectWithoutSpeakersIsLeftAsItWas) {
    // One voice found: no list, the lines as they were, no step.
    auto m = open([](Project& p) {
        p.lines = conversation();
        for (auto& l : p.lines) l.speaker.reset();
    });
    const Project before = m->project();
    search.turns = {{0, 10, 4}};
    search.release();
    m->speakers()->findAgain(0);
    finish(*m);
    EXPECT_EQ(m->project(), before);
    EXPECT_FALSE(m->canUndo());
    EXPECT_EQ(m->speakers()->note(), "Only one voice was found, so the lines have no speakers.");
    // The subtitles are the same as those written straight from the untouched lines, so the search
    // left no trace in the output either.
    EXPECT_EQ(m->output()->subtitleSRT(), QString::fromStdString(SubtitleWriter::srt(before.lines, 0, before.trimEnd)));

    // Without a search in this build: a note, and nothing runs.
    withSearch = false;
    // The lines keep their speaker numbers here, so the comparison at the end also shows that a
    // refused search does not clear them.
    auto n = open([](Project& p) { p.lines = conversation(); });
    const Project as = n->project();
    n->speakers()->findAgain(0);
    EXPECT_FALSE(n->status());
    EXPECT_FALSE(n->speakers()->finding());
    EXPECT_EQ(n->speakers()->note(), "Finding speakers is not available here.");
    EXPECT_EQ(n->project(), as);
}

}  // namespace
}  // namespace orvana
