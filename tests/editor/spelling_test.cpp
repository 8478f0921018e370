// The captions part's spelling: the list's marks of misspelled words, on
// the real US English dictionary, and the word menu's commands.
#include "editor/editor_model.h"

#include "support/process.h"
#include "support/scripted_speech.h"
#include "support/words.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvana {
namespace {

using testing::word;

constexpr int wait = 20000;  // ms a signal may take on a loaded machine

// A word as speech recognition gives it, 0.4 s long and with a confidence. Words made with word()
// alone have none and stand for typed ones.
Word heard(std::string text, double start, double confidence, bool emphasis = false) {
    Word w = word(std::move(text), start, start + 0.4, emphasis);
    w.confidence = confidence;
    return w;
}

class SpellingTest : public ::testing::Test {
protected:
    testing::TempDir library;
    ProjectStore store{std::filesystem::path(library.path())};
    testing::ScriptedSpeech speech;
    // The services below reach this list through the fixture, so a word added by the model is
    // there the next time it asks.
    std::vector<std::string> myWords;  // the user's "Words Orvana should know"

    EditorModel::Services services() {
        auto s = speech.services();
        s.userWords = [this] { return myWords; };
        s.addUserWord = [this](const std::string& w) { myWords.push_back(w); };
        return s;
    }

    // "I guess Dashwod would," heard; "recieve" typed.
    static Project project() {
        // Handed straight to the model and not added to the store, as these tests need no video.
        Project p;
        p.duration = 10;
        p.languageID = "en-US";
        CaptionLine a, b;
        // Confidence and spelling are set against each other: "guess" has a low 0.3 but is spelled
        // right, while "Dashwod" has 0.8 and is not. Its emphasis is there to show that a
        // correction keeps it, and the comma after "would" that punctuation does not make a word
        // misspelled.
        a.words = {heard("I", 0, 0.9), heard("guess", 0.5, 0.3), heard("Dashwod", 1, 0.8, true),
                   heard("would,", 1.5, 0.4)};
        b.words = {word("recieve", 3, 3.5), word("Quillane", 3.5, 4)};
        p.lines = {a, b};
        return p;
    }

    // The words the list's row marks misspelled.
    static std::vector<std::string> marked(EditorModel& m, int row) {
        // Read through the list's own role, so it gives what a row would show. The text comes with
        // any punctuation it has, in the order of the line.
        std::vector<std::string> out;
        const auto words = m.captions()->lines()->data(m.captions()->lines()->index(row), CaptionLinesModel::WordsRole);
        for (const QVariant& w : words.toList())
            if (w.toMap()["misspelled"].toBool()) out.push_back(w.toMap()["text"].toString().toStdString());
        return out;
    }

    // Runs the event loop while it waits, which lets answers from the background reach the model.
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, wait); }
};

TEST_F(SpellingTest, TheRowsMarkMisspelledWordsOnceTheDictionaryAnswers) {
    EditorModel m(project(), store, services());
    // Waits for a mark as well as for spellingOn(), since the dictionary being there does not mean
    // the words have been checked.
    ASSERT_TRUE(waitFor([&] { return m.captions()->spellingOn() && !marked(m, 1).empty(); }));
    EXPECT_EQ(marked(m, 0), std::vector<std::string>{"Dashwod"});
    EXPECT_EQ(marked(m, 1), std::vector<std::string>{"recieve"});
    // The first request may come back empty while the suggestions are worked out, so it is
    // repeated. The quotes and the comma are left out of the lookup, which is why the bare word
    // below has its answer without another wait.
    ASSERT_TRUE(waitFor([&] { return !m.captions()->suggestionsFor("\u201crecieve,\u201d").isEmpty(); }));
    EXPECT_EQ(m.captions()->suggestionsFor("recieve").front(), "receive");
    EXPECT_TRUE(m.captions()->suggestionsFor("would").isEmpty());

    // The project's words and the user's are never marked.
    m.captions()->setVocabulary("recieve");
    // Checked without a wait: a change to the known words takes the marks away at once.
    EXPECT_TRUE(marked(m, 1).empty());
    m.captions()->addToMyWords("Dashwod,");
    // Kept without the comma it was given with, so the word also matches where no comma follows.
    EXPECT_EQ(myWords, std::vector<std::string>{"Dashwod"});
    EXPECT_TRUE(marked(m, 0).empty());

    // A word typed in is asked about and marked when the answer comes.
    m.captions()->setText("I guess Dashwod would, teh", 0);
    // "Dashwod" is among the user's words by now, so "teh" is the one mark expected.
    EXPECT_TRUE(waitFor([&] { return marked(m, 0) == std::vector<std::string>{"teh"}; }));
}

TEST_F(SpellingTest, ASuggestionReplacesTheWordAndMarkingItRightTakesItsConfidenceAway) {
    EditorModel m(project(), store, services());
    ASSERT_TRUE(waitFor([&] { return marked(m, 0) == std::vector<std::string>{"Dashwod"}; }));
    // A copy that the commands cannot change. The references to its words taken below stay good
    // through every command and undo.
    const Project before = m.project();
    const Word& old = before.lines[0].words[2];
    const QString lineID = QString::fromStdString(before.lines[0].id.text());

    m.captions()->replaceWordForLineID(lineID, QString::fromStdString(old.id.text()), "Dashwood");
    const Word& now = m.project().lines[0].words[2];
    EXPECT_EQ(now.text, "Dashwood");
    // The correction changes the text of the same word: id, times and emphasis stay, so it keeps
    // its place in the video.
    EXPECT_EQ(std::tie(now.id, now.start, now.end, now.emphasis), std::tie(old.id, old.start, old.end, old.emphasis));
    // The confidence was about what was heard, and the text is now one a person chose.
    EXPECT_FALSE(now.confidence);
    EXPECT_TRUE(marked(m, 0).empty());
    EXPECT_EQ(m.undoText(), "Undo Correct Spelling");
    m.undo();
    EXPECT_EQ(m.project().lines, before.lines);
    EXPECT_EQ(marked(m, 0), std::vector<std::string>{"Dashwod"});

    // Punctuation around the word stays.
    const Word& would = before.lines[0].words[3];
    m.captions()->replaceWordForLineID(lineID, QString::fromStdString(would.id.text()), "could");
    // The command was given "could" without a comma; the one from "would," is put back after it.
    EXPECT_EQ(m.project().lines[0].words[3].text, "could,");
    m.undo();

    const Word& guess = before.lines[0].words[1];
    m.captions()->markWordRightForLineID(lineID, QString::fromStdString(guess.id.text()));
    Project expected = before;
    expected.lines[0].words[1].confidence.reset();
    EXPECT_EQ(m.project().lines, expected.lines) << "nothing else changes";
    EXPECT_EQ(m.undoText(), "Undo Mark as Right");
    m.undo();
    EXPECT_EQ(m.project().lines, before.lines);
    // Three commands have been undone by three undos, so none of them left a second step.
    EXPECT_FALSE(m.canUndo()) << "one step each";

    // A word already without confidence, or one that is gone: nothing.
    const QString typed = QString::fromStdString(before.lines[1].words[0].id.text());
    m.captions()->markWordRightForLineID(QString::fromStdString(before.lines[1].id.text()), typed);
    m.captions()->replaceWordForLineID(lineID, typed, "receive");
    EXPECT_FALSE(m.canUndo());
}

TEST_F(SpellingTest, WithoutADictionaryNothingIsMarked) {
    auto s = services();
    // An empty pointer is how the service says that it has no dictionary for the language.
    s.spelling = [](const std::string&) { return std::shared_ptr<const Spelling::Dictionary>(); };
    EditorModel m(project(), store, s);
    QSignalSpy looked(m.captions(), &CaptionsPart::spellingChanged);
    // Waits until the lookup has ended. Without it the checks below would pass merely because no
    // answer had come yet.
    ASSERT_TRUE(looked.wait(wait));
    EXPECT_FALSE(m.captions()->spellingOn());
    EXPECT_TRUE(marked(m, 0).empty());
    EXPECT_TRUE(marked(m, 1).empty());
    EXPECT_TRUE(m.captions()->suggestionsFor("recieve").isEmpty());
}

}  // namespace
}  // namespace orvana
