// Speakers in the inspector's views, in an offscreen window over a real
// EditorModel and project store, driven with real mouse and key events:
// the rows' chips and their menu, the Speakers section of the captions tab
// and the style tab's "Colour by speaker". Any QML warning fails the test.
#include "ui/inspector_support.h"

#include "support/scripted_speech.h"
#include "support/words.h"

#include <gtest/gtest.h>

namespace orvana {
namespace {

using testing::word;
using namespace orvana::testing::ui;

CaptionLine line(std::vector<Word> words, std::optional<int> speaker) {
    CaptionLine l;
    l.words = std::move(words);
    l.speaker = speaker;
    return l;
}

// Four lines of a conversation: Speaker 1 says the first three, Speaker 2 the last.
std::vector<CaptionLine> conversation() {
    return {line({word("so", 0.2, 0.5), word("tell", 0.5, 0.9), word("me", 0.9, 1.2)}, 0),
            line({word("how", 1.4, 1.7), word("it", 1.7, 1.9), word("went", 1.9, 2.3)}, 0),
            line({word("from", 2.5, 2.8), word("the", 2.8, 3.0), word("start", 3.0, 3.4)}, 0),
            line({word("well", 3.7, 4.0), word("it", 4.0, 4.2), word("rained", 4.2, 4.7)}, 1)};
}

std::vector<std::optional<int>> speakersOf(const std::vector<CaptionLine>& lines) {
    std::vector<std::optional<int>> out;
    for (const auto& l : lines) out.push_back(l.speaker);
    return out;
}

class SpeakersViewTest : public ViewTest {
protected:
    orvana::testing::ScriptedSpeech speech;
    std::vector<SpeakerTurn> turns;  // what the search finds

    EditorModel& open(bool withSpeakers) {
        Project p = newProject({.seconds = 5});
        p.lines = conversation();
        if (withSpeakers) {
            p.speakers = Speakers::defaults(2);
            p.speakers[1].name = "Ben";
        } else {
            for (auto& l : p.lines) l.speaker.reset();
        }
        store.save(p);
        auto services = speech.services();
        services.findSpeakers = [this](const std::filesystem::path&, const std::vector<CaptionLine>&, int,
                                       std::stop_token, const std::function<void(double)>& progress) {
            progress(0.5);
            return turns;
        };
        EditorModel& m = setModel(std::make_unique<EditorModel>(p, store, services));
        loadAndWait(m);
        return m;
    }

    Project stored() const {
        return readProjectFile(store.root() / model->project().id.text() / "project.json");
    }
    void waitForSave() {
        QSignalSpy saved(model.get(), &EditorModel::saved);
        ASSERT_TRUE(saved.wait(waitMs));
    }

    // Clicks row `row`'s chip and then the menu entry `entry`.
    void chooseFromChip(int row, const char* entry) {
        click(item("speaker-" + std::to_string(row)));
        ASSERT_TRUE(waitUntil([&] { return shown(entry) != nullptr; })) << entry;
        click(shown(entry));
        ASSERT_TRUE(waitUntil([&] { return !find("thisLineHeading"); }));
    }
};

TEST_F(SpeakersViewTest, AChipGivesTheLineOrTheRestOfTheTurnToAnotherSpeaker) {
    EditorModel& m = open(true);
    show("captions");
    QQuickItem* chip = item("speaker-1");
    ASSERT_TRUE(chip && chip->isVisible());
    EXPECT_EQ(accessibleName(chip), "Speaker 1");
    EXPECT_EQ(accessibleName(item("speaker-3")), "Ben");
    EXPECT_TRUE(chip->inherits("QQuickAbstractButton"));

    // The menu offers the other speaker, for the line or the rest of the turn.
    click(chip);
    ASSERT_TRUE(waitUntil([&] { return shown("turnSpeaker-1") != nullptr; }));
    EXPECT_TRUE(shown("lineSpeaker-1"));
    EXPECT_FALSE(find("lineSpeaker-0"));  // the line's own speaker is not offered
    EXPECT_EQ(accessibleName(shown("turnSpeaker-1")), "Ben: this line and the rest of this turn");
    for (QQuickItem* control : controls()) EXPECT_FALSE(accessibleName(control).isEmpty()) << control->objectName().toStdString();
    screenshot("speaker-menu");
    click(shown("turnSpeaker-1"));
    ASSERT_TRUE(waitUntil([&] { return !find("thisLineHeading"); }));
    const std::vector<std::optional<int>> rest{0, 1, 1, 1};
    EXPECT_EQ(speakersOf(m.project().lines), rest);
    EXPECT_EQ(m.undoText(), "Undo Change Speaker");
    ASSERT_TRUE(waitUntil([&] { return accessibleName(item("speaker-1")) == "Ben"; }));
    waitForSave();
    EXPECT_EQ(speakersOf(stored().lines), rest);

    // Undo, then this line alone.
    m.undo();
    ASSERT_TRUE(waitUntil([&] { return accessibleName(item("speaker-1")) == "Speaker 1"; }));
    chooseFromChip(1, "lineSpeaker-1");
    const std::vector<std::optional<int>> one{0, 1, 0, 1};
    EXPECT_EQ(speakersOf(m.project().lines), one);
    waitForSave();
    EXPECT_EQ(speakersOf(stored().lines), one);
    m.undo();
    m.undo();
    EXPECT_EQ(speakersOf(m.project().lines), (std::vector<std::optional<int>>{0, 0, 0, 1}));
    EXPECT_FALSE(m.canUndo());
}

TEST_F(SpeakersViewTest, TheSectionRenamesMergesAndFindsTheSpeakersAgain) {
    EditorModel& m = open(true);
    show("captions");
    EXPECT_EQ(item("speakerLines-0")->property("text").toString(), "3 captions");

    // A name typed and kept with Return shows on the rows' chips.
    QQuickItem* name = item("speakerName-0");
    click(name);
    key(Qt::Key_A, Qt::ControlModifier);
    typeText("Anna");
    key(Qt::Key_Return);
    EXPECT_EQ(m.project().speakers[0].name, "Anna");
    ASSERT_TRUE(waitUntil([&] { return accessibleName(item("speaker-0")) == "Anna"; }));
    EXPECT_EQ(m.undoText(), "Undo Rename Speaker");
    // An empty name is refused and the field shows the kept one.
    click(name);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    key(Qt::Key_Return);
    EXPECT_EQ(name->property("text").toString(), "Anna");
    EXPECT_EQ(m.project().speakers[0].name, "Anna");
    screenshot("captions-speakers");

    // Merging one of two leaves no speakers: the chips and the list go,
    // the search stays.
    click(item("mergeSpeaker-1"));
    ASSERT_TRUE(waitUntil([&] { return shown("mergeInto-0") != nullptr; }));
    click(shown("mergeInto-0"));
    EXPECT_TRUE(m.project().speakers.empty());
    EXPECT_EQ(m.undoText(), "Undo Merge Speakers");
    ASSERT_TRUE(waitUntil([&] { return !shown("speaker-0") && !shown("speakerName-0"); }));
    EXPECT_TRUE(shown("findSpeakers"));

    // Found again: the turns are the lines' speakers, coloured by speaker.
    m.look()->setColourBySpeaker(false);
    turns = {{0, 2.4, 0}, {2.4, 5, 1}};
    click(item("findSpeakers"));
    ASSERT_TRUE(waitUntil([&] { return m.project().speakers.size() == 2; }));
    EXPECT_EQ(speakersOf(m.project().lines), (std::vector<std::optional<int>>{0, 0, 1, 1}));
    EXPECT_TRUE(m.project().style.colourBySpeaker);
    ASSERT_TRUE(waitUntil([&] { return shown("speakersNote") && shown("speaker-2"); }));
    EXPECT_EQ(item("speakersNote")->property("text").toString(), "Found 2 speakers.");
    EXPECT_EQ(accessibleName(item("speaker-2")), "Speaker 2");
}

TEST_F(SpeakersViewTest, WithoutSpeakersTheRowsLookAsBeforeAndColourBySpeakerIsOff) {
    open(false);
    show("captions");
    EXPECT_FALSE(shown("speaker-0"));
    EXPECT_FALSE(shown("speakerName-0"));
    EXPECT_TRUE(shown("findSpeakers"));
    screenshot("captions-no-speakers");
    show("style");
    QQuickItem* colour = item("colourBySpeaker");
    EXPECT_FALSE(colour->isEnabled());

    EditorModel& n = open(true);
    show("style");
    colour = item("colourBySpeaker");
    EXPECT_TRUE(colour->isEnabled());
    EXPECT_FALSE(colour->property("checked").toBool());
    click(colour);
    EXPECT_TRUE(n.project().style.colourBySpeaker);
    EXPECT_EQ(n.undoText(), "Undo Colour by Speaker");
    show("style");
    EXPECT_TRUE(item("colourBySpeaker")->property("checked").toBool());
    screenshot("style-speakers");
}

TEST_F(SpeakersViewTest, EveryControlHasAnAccessibleName) {
    open(true);
    for (const char* view : {"captions", "style"}) {
        show(view);
        for (QQuickItem* control : controls()) EXPECT_FALSE(accessibleName(control).isEmpty())
            << view << ": " << control->metaObject()->className() << " " << control->objectName().toStdString();
    }
}

}  // namespace
}  // namespace orvana
