// The editor model on real fixture videos and a real project store, with a
// scripted speech engine where recognition would not be deterministic.
#include "editor/editor_model.h"

#include "editor/export_controller.h"
#include "fixtures/speech.h"
#include "fixtures/videos.h"
#include "model/builder.h"
#include "model/files.h"
#include "model/placement.h"
#include "render/painter.h"
#include "render/scene.h"
#include "speech/journal.h"
#include "support/env.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/scripted_speech.h"
#include "support/voice_profile.h"
#include "support/words.h"

#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>


namespace orvana {
namespace {

using testing::ScriptedSpeech;
using testing::word;

constexpr int wait = 20000;  // ms a signal may take on a loaded machine; never reached when all is well

// What a user sees of lines: texts, times and emphasis, not the ids that
// the builder makes anew.
std::vector<std::vector<std::tuple<std::string, double, double, bool>>> shape(const std::vector<CaptionLine>& lines) {
    std::vector<std::vector<std::tuple<std::string, double, double, bool>>> out;
    for (const auto& l : lines) {
        auto& words = out.emplace_back();
        for (const auto& w : l.words) words.emplace_back(w.text, w.start, w.end, w.emphasis);
    }
    return out;
}

class EditorModelTest : public ::testing::Test {
protected:
    testing::TempDir library;
    testing::TempDir exports;
    ProjectStore store{std::filesystem::path(library.path())};
    ScriptedSpeech speech;

    Project newProject(const testing::VideoSpec& spec = {}) {
        Project p = ProjectStore::makeProject(testing::video(spec), store.root(), false);
        p.languageID = "en-US";
        store.add(p);
        return p;
    }

    std::unique_ptr<EditorModel> open(const Project& p) {
        return std::make_unique<EditorModel>(p, store, speech.services(exports.path()));
    }

    static void loadAndWait(EditorModel& m) {
        QSignalSpy rebuilt(m.playback(), &PlaybackPart::previewRebuilt);
        QSignalSpy languages(m.captions(), &CaptionsPart::languagesChanged);
        m.load();
        ASSERT_TRUE(rebuilt.wait(wait));
        if (m.captions()->languageValues().empty()) {
            ASSERT_TRUE(languages.wait(wait));
        }
    }

    Project stored(const Project& p) { return readProjectFile(store.root() / p.id.text() / "project.json"); }

    static bool until(const std::function<bool()>& done) { return QTest::qWaitFor(done, wait); }
    // Waits until the speech job has ended and its result has been taken.
    static void finish(EditorModel& m) {
        QSignalSpy status(&m, &EditorModel::statusChanged);
        while (m.status()) ASSERT_TRUE(status.wait(wait));
    }
};

std::vector<std::string> texts(const std::vector<CaptionLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text());
    return out;
}

TEST_F(EditorModelTest, LoadShowsThePreviewAtThePreviewCanvas) {
    auto m = open(newProject({.width = 320, .height = 240}));
    EXPECT_FALSE(m->playback()->ready());
    EXPECT_EQ(m->canvas(), (Size{9, 16}));
    loadAndWait(*m);
    EXPECT_TRUE(m->playback()->ready());
    EXPECT_FALSE(m->errorText());
    EXPECT_EQ(m->canvas(), (Size{720, 1280}));  // vertical output
    m->format()->setAspect("original");
    QSignalSpy refreshed(m->playback(), &PlaybackPart::previewRefreshed);
    ASSERT_TRUE(refreshed.wait(wait));
    EXPECT_EQ(m->canvas(), (Size{960, 720}));
}

TEST_F(EditorModelTest, LoadingTwiceKeepsOneTimeObserverAndTheLanguageList) {
    auto m = open(newProject());
    loadAndWait(*m);
    loadAndWait(*m);
    EXPECT_EQ(m->playback()->player()->timeObserverCount(), 1);
    EXPECT_EQ(speech.languageCalls, 1);
    m->close();
    EXPECT_EQ(m->playback()->player()->timeObserverCount(), 0);
}

TEST_F(EditorModelTest, AnUnlistedLanguageIsReplacedAndSavedAListedOneIsKept) {
    Project p = newProject();
    p.languageID = "xx-XX";
    store.save(p);
    auto m = open(p);
    QSignalSpy saved(m.get(), &EditorModel::saved);
    loadAndWait(*m);
    EXPECT_EQ(m->project().languageID, "en-US");
    ASSERT_TRUE(saved.wait(wait));
    EXPECT_EQ(stored(p).languageID, "en-US");

    Project q = newProject();
    q.languageID = "de-DE";
    auto n = open(q);
    QSignalSpy none(n.get(), &EditorModel::saved);
    loadAndWait(*n);
    EXPECT_EQ(n->project().languageID, "de-DE");
    EXPECT_EQ(none.count(), 0);
}

TEST_F(EditorModelTest, ANameChangeSavesWithoutTouchingThePreview) {
    Project p = newProject();
    auto m = open(p);
    loadAndWait(*m);
    QSignalSpy saved(m.get(), &EditorModel::saved);
    QSignalSpy refreshed(m->playback(), &PlaybackPart::previewRefreshed);
    QSignalSpy rebuilt(m->playback(), &PlaybackPart::previewRebuilt);
    for (const char* name : {"T", "Tr", "Tri", "Trip"}) m->format()->setName(name);
    ASSERT_TRUE(saved.wait(wait));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(refreshed.count(), 0);  // a refresh would have come 560 ms before the save
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(stored(p).name, "Trip");
}

TEST_F(EditorModelTest, ABurstOfStyleEditsRefreshesOnce) {
    auto m = open(newProject());
    loadAndWait(*m);
    QSignalSpy refreshed(m->playback(), &PlaybackPart::previewRefreshed);
    QSignalSpy saved(m.get(), &EditorModel::saved);
    QSignalSpy shown(m->playback()->player(), &PreviewPlayer::frameShown);
    for (double size : {0.05, 0.06, 0.07, 0.08, 0.09}) m->look()->setSize(size);
    m->look()->setStyleY(0.3);
    ASSERT_TRUE(saved.wait(wait));  // well after the refresh's 40 ms
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(shown.count(), 1);  // the paused picture, drawn again with the new captions
    EXPECT_DOUBLE_EQ(m->project().style.size, 0.09);
}

TEST_F(EditorModelTest, ABurstOfTrimEditsRebuildsOnceAndKeepsThePlayHeadInside) {
    auto m = open(newProject({.seconds = 4}));
    loadAndWait(*m);
    m->playback()->seek(3.0);
    QSignalSpy rebuilt(m->playback(), &PlaybackPart::previewRebuilt);
    QSignalSpy refreshed(m->playback(), &PlaybackPart::previewRefreshed);
    for (double end : {3.5, 3.0, 2.5, 2.0}) m->format()->setTrimEnd(end);
    ASSERT_TRUE(rebuilt.wait(wait));
    QSignalSpy saved(m.get(), &EditorModel::saved);
    ASSERT_TRUE(saved.wait(wait));
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_NEAR(m->playback()->time(), 2.0 - 0.05, 1e-9);

    // A stretch shorter than 0.05 s puts the play head at 0.
    m->format()->setTrimStart(1.98);
    ASSERT_TRUE(rebuilt.wait(wait));
    EXPECT_EQ(m->playback()->time(), 0);
}

TEST_F(EditorModelTest, SeekingClampsAndPlayingAtTheEndRestarts) {
    auto m = open(newProject({.seconds = 2}));
    loadAndWait(*m);
    const double length = m->project().trimEnd - m->project().trimStart;
    struct Case {
        double to, expect;
    };
    for (Case c : {Case{-3, 0}, Case{0.5, 0.5}, Case{99, length}, Case{std::nan(""), 0}}) {
        m->playback()->seek(c.to);
        EXPECT_DOUBLE_EQ(m->playback()->time(), c.expect) << c.to;
    }
    m->playback()->seek(length - 0.04);
    m->playback()->togglePlay();
    EXPECT_TRUE(m->playback()->playing());
    EXPECT_LT(m->playback()->time(), 0.05);
    m->playback()->togglePlay();
    EXPECT_FALSE(m->playback()->playing());

    m->playback()->seek(1.0);
    m->playback()->togglePlay();
    EXPECT_DOUBLE_EQ(m->playback()->time(), 1.0);  // resumes where it was
    m->playback()->togglePlay();
}

TEST_F(EditorModelTest, TheCurrentLineHoldsAfterItsEndAndTheEarlierLineWins) {
    Project p = newProject({.seconds = 4});
    CaptionLine a{.words = {word("one", 0.5, 1.0)}};
    CaptionLine b{.words = {word("two", 1.2, 1.6)}};
    CaptionLine empty{};
    p.lines = {a, b, empty};
    auto m = open(p);
    struct Case {
        double at;
        int expect;
    };
    // Times are preview times; the trim starts at 0.
    for (Case c : {Case{0.0, 2}, Case{0.4, -1}, Case{0.5, 0}, Case{1.3, 0}, Case{1.39, 0}, Case{1.41, 1},
                   Case{1.99, 1}, Case{2.0, -1}}) {
        loadAndWait(*m);
        m->playback()->seek(c.at);
        EXPECT_EQ(m->playback()->currentLineIndexValue(), c.expect) << c.at;
    }
    // A line gone to by its id (a match found) is current from its start.
    m->playback()->seekToLine(QString::fromStdString(m->project().lines[1].id.text()));
    EXPECT_DOUBLE_EQ(m->playback()->time(), 1.2);
    EXPECT_EQ(m->playback()->currentLineIndexValue(), 1);
    m->playback()->seek(1.2);
    EXPECT_EQ(m->playback()->currentLineIndexValue(), 0);
}

TEST_F(EditorModelTest, CloseSavesAtOnceAndStopsTheJobs) {
    Project p = newProject();
    auto m = open(p);
    loadAndWait(*m);
    m->format()->setName("Closing");
    m->captions()->makeCaptions();
    QSignalSpy status(m.get(), &EditorModel::statusChanged);
    m->close();
    EXPECT_EQ(stored(p).name, "Closing");
    while (m->status()) ASSERT_TRUE(status.wait(wait));
    EXPECT_FALSE(m->errorText());
    EXPECT_TRUE(m->project().lines.empty());
}

// Opening a project and leaving it without an edit writes nothing, so the
// project keeps its place in the list and whatever another program wrote.
TEST_F(EditorModelTest, ClosingWithoutEditsWritesNothing) {
    Project p = newProject();
    const Project later = newProject();  // saved last: first in the list
    const auto file = store.root() / p.id.text() / "project.json";
    std::ifstream in(file, std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), {}};
    const auto stamp = std::filesystem::last_write_time(file);
    auto m = open(p);
    QSignalSpy saved(m.get(), &EditorModel::saved);
    loadAndWait(*m);
    m->close();
    EXPECT_EQ(saved.count(), 0);
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), before);
    EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
    EXPECT_EQ(store.projects().front().id, later.id);
}

// A project file that cannot be written: the model says why, once, keeps
// the edits, tries again with the next edit and with retrySave(), and says
// nothing more once a save went through.
TEST_F(EditorModelTest, AFailedSaveIsShownOnceKeptAndTriedAgain) {
    Project p = newProject();
    auto m = open(p);
    loadAndWait(*m);
    testing::Immutable locked(store.root() / p.id.text() / "project.json");
    if (!locked.set()) GTEST_SKIP() << "no immutable flag on this file system";
    QSignalSpy problem(m.get(), &EditorModel::saveProblemChanged);
    QSignalSpy failed(m.get(), &EditorModel::saveFailed);
    QSignalSpy saved(m.get(), &EditorModel::saved);
    m->format()->setName("Kept");
    ASSERT_TRUE(failed.wait(wait));
    EXPECT_EQ(m->saveProblemValue(), "Orvana can't save this project: the project file is locked against changes");
    EXPECT_TRUE(m->hasUnsavedEdits());

    m->look()->setSize(0.07);  // tried again, and said no twice
    ASSERT_TRUE(failed.wait(wait));
    EXPECT_EQ(problem.count(), 1);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(stored(p).name, p.name);

    locked.lift();
    m->retrySave();
    ASSERT_TRUE(saved.wait(wait));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(m->saveProblemValue().isEmpty());
    EXPECT_FALSE(m->hasUnsavedEdits());
    EXPECT_EQ(stored(p).name, "Kept");
    EXPECT_DOUBLE_EQ(stored(p).style.size, 0.07);
}

// The project file is written off the main thread: while another writer
// holds the project (its lock), the window's thread runs on, an edit made
// meanwhile follows the save on its way, and leaving waits for both.
TEST_F(EditorModelTest, ASaveWaitingForTheDiskLeavesTheMainThreadFree) {
    Project p = newProject();
    auto m = open(p);
    loadAndWait(*m);
    const auto folder = store.root() / p.id.text();
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    QSignalSpy saved(m.get(), &EditorModel::saved);
    m->format()->setName("Waiting");
    m->retrySave();  // at once rather than after the pause
    EXPECT_TRUE(m->saving());
    QTimer tick;
    QSignalSpy ticked(&tick, &QTimer::timeout);
    tick.start(10);
    ASSERT_TRUE(ticked.wait(wait));
    m->format()->setName("Waiting longer");
    m->retrySave();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(stored(p).name, p.name);

    std::jthread release([lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(lock);
    });
    m->close();
    EXPECT_EQ(stored(p).name, "Waiting longer");
    EXPECT_FALSE(m->hasUnsavedEdits());
    EXPECT_FALSE(m->saving());
}

// Another program (orvana-cli) changes the open project. Reported, the
// change shows at once with the edit not yet saved on top; unreported, the
// next save finds it and keeps it rather than writing over it.
TEST_F(EditorModelTest, AChangeByAnotherProgramIsShownWithThePendingEditOnTop) {
    Project p = newProject();
    p.lines = {CaptionLine{.words = {word("one", 0.1, 0.3), word("two", 0.3, 0.5), word("three", 0.5, 0.7)}}};
    store.save(p);
    const auto folder = store.root() / p.id.text();
    auto m = open(stored(p));
    loadAndWait(*m);
    m->look()->setStyleY(0.3);
    ASSERT_TRUE(QSignalSpy(m.get(), &EditorModel::saved).wait(wait));
    ASSERT_TRUE(m->canUndo());

    m->format()->setName("Mine");  // not saved yet
    const Project regrouped = changeProjectFile(folder, [](Project& d) {
        d.maxWords = 2;
        d.lines = CaptionBuilder::regroup(d.lines, 2);
    });
    m->diskChanged(regrouped);
    EXPECT_EQ(m->project().name, "Mine");
    EXPECT_EQ(m->project().maxWords, 2);
    EXPECT_EQ(m->project().lines, regrouped.lines);
    EXPECT_EQ(m->captions()->lines()->rowCount(), 2);
    EXPECT_DOUBLE_EQ(m->project().style.y, 0.3);
    EXPECT_FALSE(m->canUndo()) << "no undo brings back what the other program replaced";
    ASSERT_TRUE(QSignalSpy(m.get(), &EditorModel::saved).wait(wait));
    EXPECT_EQ(stored(p).name, "Mine");
    EXPECT_EQ(stored(p).lines, regrouped.lines);

    changeProjectFile(folder, [](Project& d) { d.aspect = Aspect::square; });
    m->format()->setName("Mine again");
    ASSERT_TRUE(QSignalSpy(m.get(), &EditorModel::saved).wait(wait));
    EXPECT_EQ(stored(p).aspect, Aspect::square);
    EXPECT_EQ(stored(p).name, "Mine again");
    EXPECT_EQ(m->project().aspect, Aspect::square);

    // What the model wrote itself, coming back from the library, changes nothing.
    m->diskChanged(stored(p));
    EXPECT_EQ(m->project().name, "Mine again");
    EXPECT_FALSE(m->hasUnsavedEdits());
}

// Every kind of edit not yet saved survives another program's change of
// something else, the words for this video among them.
TEST_F(EditorModelTest, EveryPendingEditSurvivesAnotherProgramsChange) {
    struct Case {
        const char* name;
        std::function<void(EditorModel&)> edit;
        std::function<void(const Project&)> expect;
    };
    const Case cases[] = {
        {"words for this video", [](EditorModel& m) { m.captions()->setVocabulary("New York\nKubernetes"); },
         [](const Project& p) { EXPECT_EQ(p.vocabulary, (std::vector<std::string>{"New York", "Kubernetes"})); }},
        {"language", [](EditorModel& m) { m.captions()->setLanguageID("en-GB"); },
         [](const Project& p) { EXPECT_EQ(p.languageID, "en-GB"); }},
        {"characters per line", [](EditorModel& m) { m.captions()->setMaxChars(20); },
         [](const Project& p) { EXPECT_EQ(p.maxChars, 20); }},
        {"style", [](EditorModel& m) { m.look()->setSize(0.09); },
         [](const Project& p) { EXPECT_DOUBLE_EQ(p.style.size, 0.09); }},
        {"shape", [](EditorModel& m) { m.format()->setAspect("square"); },
         [](const Project& p) { EXPECT_EQ(p.aspect, Aspect::square); }},
        {"keep the speaker in frame", [](EditorModel& m) { m.format()->setFollowFaces(true); },
         [](const Project& p) { EXPECT_TRUE(p.camera.follow); }},
        {"trim", [](EditorModel& m) { m.format()->setTrim(0.5, 1.5); },
         [](const Project& p) { EXPECT_EQ(std::pair(p.trimStart, p.trimEnd), std::pair(0.5, 1.5)); }},
        {"codec", [](EditorModel& m) { m.output()->setCodec("hevc"); },
         [](const Project& p) { EXPECT_EQ(p.codec, VideoCodec::hevc); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = newProject();
        store.save(p);
        auto m = open(stored(p));
        loadAndWait(*m);
        c.edit(*m);  // not saved yet
        m->diskChanged(changeProjectFile(store.root() / p.id.text(), [](Project& d) { d.name = "Theirs"; }));
        EXPECT_EQ(m->project().name, "Theirs");
        c.expect(m->project());
        m->flushSave();
        EXPECT_EQ(stored(p).name, "Theirs");
        c.expect(stored(p));
        m->close();
    }
}

TEST_F(EditorModelTest, MakingCaptionsGroupsTheWordsWithTheLimitTakenAtTheStart) {
    auto m = open(newProject());
    loadAndWait(*m);
    speech.words = {word("Hello", 0.1, 0.4), word("there", 0.5, 0.8), word("my", 0.9, 1.0), word("friend.", 1.1, 1.5),
                    word("Bye", 2.6, 2.9)};
    m->captions()->setMaxWords(2);
    QSignalSpy status(m.get(), &EditorModel::statusChanged);
    m->captions()->makeCaptions();
    m->captions()->makeCaptions();  // ignored while the first runs
    EXPECT_EQ(m->status(), "Getting ready…");
    ASSERT_TRUE(status.wait(wait));
    EXPECT_EQ(m->status(), "Listening…");
    EXPECT_EQ(m->statusFraction(), 0.5);
    m->captions()->setMaxWords(5);  // not for this job
    speech.release();
    while (m->status()) ASSERT_TRUE(status.wait(wait));
    EXPECT_EQ(speech.calls, 1);
    EXPECT_EQ(shape(m->project().lines), shape(CaptionBuilder::group(speech.words, 2, 0.7, 3.0)));
    EXPECT_EQ(m->captions()->lines()->rowCount(), static_cast<int>(m->project().lines.size()));
}

// Make captions finds who speaks as the last part of its job: two voices
// give the lines their speakers and turn "Colour by speaker" on, in the
// one step the captions are; one voice, or a search that fails, leaves the
// captions without speakers.
TEST_F(EditorModelTest, MakingCaptionsFindsTheSpeakersLast) {
    struct Case {
        const char* name;
        std::vector<SpeakerTurn> turns;
        bool fails;
        std::vector<std::optional<int>> speakers;  // per line
    } cases[] = {
        {"two voices", {{0, 1.2, 5}, {2.5, 3, 3}}, false, {0, 1}},
        {"one voice", {{0, 3, 0}}, false, {std::nullopt, std::nullopt}},
        {"a failed search", {}, true, {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        auto services = speech.services(exports.path());
        std::vector<std::pair<std::string, double>> reports;
        std::vector<CaptionLine> searched;
        services.findSpeakers = [&](const std::filesystem::path&, const std::vector<CaptionLine>& lines, int count,
                                    std::stop_token, const std::function<void(double)>& progress) {
            EXPECT_EQ(count, 0) << "found, not given";
            searched = lines;
            progress(0.5);
            if (c.fails) throw std::runtime_error("no sound");
            return c.turns;
        };
        auto m = std::make_unique<EditorModel>(newProject(), store, services);
        loadAndWait(*m);
        QObject::connect(m.get(), &EditorModel::statusChanged, m.get(), [&] {
            if (m->status() && m->statusFraction()) reports.emplace_back(*m->status(), *m->statusFraction());
        });
        speech.words = {word("Hello", 0.1, 0.4), word("there", 0.5, 0.8), word("Bye", 2.6, 2.9)};
        m->captions()->setMaxWords(2);
        m->captions()->makeCaptions();
        speech.release();
        finish(*m);
        EXPECT_EQ(texts(searched), (std::vector<std::string>{"Hello there", "Bye"})) << c.name;
        std::vector<std::optional<int>> found;
        for (const auto& l : m->project().lines) found.push_back(l.speaker);
        EXPECT_EQ(found, c.speakers) << c.name;
        EXPECT_EQ(m->project().speakers.size(), c.speakers.front() ? 2u : 0u) << c.name;
        EXPECT_EQ(m->project().style.colourBySpeaker, c.speakers.front().has_value()) << c.name;
        EXPECT_FALSE(m->errorText()) << c.name << ": the captions are made all the same";
        ASSERT_FALSE(reports.empty()) << c.name;
        EXPECT_EQ(reports.back().first, "Finding speakers…") << c.name;
        EXPECT_GT(reports.back().second, 0.97) << c.name;
        for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].second, reports[i - 1].second) << c.name;
        m->undo();
        EXPECT_TRUE(m->project().lines.empty() && m->project().speakers.empty()) << c.name << ": one step";
        m->close();
    }
}

// Captions are made, and made again for other limits, with their breaks
// where a reader pauses, in a language that has words for it.
TEST_F(EditorModelTest, CaptionsBreakWhereAReaderPauses) {
    auto m = open(newProject());
    loadAndWait(*m);
    m->captions()->setMaxWords(4);
    for (const char* s : {"It", "was", "all", "in", "his", "power", "to", "do", "for", "them."}) {
        const double at = 0.3 * static_cast<double>(speech.words.size());
        speech.words.push_back(word(s, at, at + 0.25));
    }
    speech.release();
    m->captions()->makeCaptions();
    finish(*m);
    // Not "It was all in / his power to do / for them."
    EXPECT_EQ(texts(m->project().lines), (std::vector<std::string>{"It was all", "in his power", "to do for them."}));
    EXPECT_EQ(m->captions()->lines()->rowCount(), 3);

    m->captions()->setMaxWords(3);  // not "… / to do for / them."
    EXPECT_EQ(texts(m->project().lines),
              (std::vector<std::string>{"It was all", "in his power", "to do", "for them."}));
    m->captions()->setLanguageID("de-DE");
    m->captions()->setMaxChars(20);
    EXPECT_EQ(shape(m->project().lines), shape(CaptionBuilder::group(speech.words, 3, 0.7, 3.0, 20)));
}

// Lines recognised with the user's voice profile say so (the captions tab
// shows it); lines made otherwise do not.
TEST_F(EditorModelTest, CaptionsMadeWithTheVoiceProfileSaySo) {
    auto services = speech.services(exports.path());
    std::string asked;
    services.voiceFor = [&](const std::string& languageID) {
        asked = languageID;
        return languageID == "en-US";
    };
    auto m = std::make_unique<EditorModel>(newProject(), store, services);
    loadAndWait(*m);
    speech.words = {word("Hello", 0.1, 0.4), word("there", 0.5, 0.8)};
    QSignalSpy changed(m.get(), &EditorModel::assigned);
    m->captions()->makeCaptions();
    speech.release();
    finish(*m);
    EXPECT_EQ(asked, "en-US");
    EXPECT_TRUE(m->captions()->madeWithVoice());
    m->flushSave();
    EXPECT_TRUE(stored(m->project()).madeWithVoice);
    // Edits keep it; the lines are still the ones the profile heard.
    m->captions()->setText("Hello there!", 0);
    EXPECT_TRUE(m->captions()->madeWithVoice());
    m->undo();
    m->undo();
    EXPECT_FALSE(m->captions()->madeWithVoice());
    m->redo();
    EXPECT_TRUE(m->captions()->madeWithVoice());
    // The user's script is not what the profile heard.
    m->captions()->makeCaptionsFromScript("Hello there.");
    speech.release();
    finish(*m);
    EXPECT_FALSE(m->captions()->madeWithVoice());
}

// A voice profile damaged since it was learned (a model file cut short)
// costs its help and nothing more: the real recogniser makes the captions
// with the plain model, a note says so once they are made, and the
// profile stays where it is. Re-timing a line with a profile damaged so
// says so too.
TEST_F(EditorModelTest, ADamagedVoiceProfileIsDoneWithoutAndANoteSaysSo) {
    testing::TempDir data, cache;
    testing::ScopedEnv dataHome("XDG_DATA_HOME", data.path()), cacheHome("XDG_CACHE_HOME", cache.path());
    const std::filesystem::path profile = VoiceProfile::standardFolder();
    testing::packagedProfile(profile);
    testing::cutInHalf(profile / "acoustic" / "means");
    auto services = speech.services(exports.path());
    const auto installed = EditorModel::Services::installed();
    services.transcribe = installed.transcribe;
    services.voiceFor = installed.voiceFor;
    services.align = installed.align;
    Project p = ProjectStore::makeProject(testing::speechVideo({testing::speechData() / "goforward.raw"}, 0),
                                          store.root(), false);
    p.languageID = "en-US";
    store.add(p);
    auto m = std::make_unique<EditorModel>(p, store, services);
    loadAndWait(*m);

    m->captions()->makeCaptions();
    finish(*m);
    ASSERT_FALSE(m->project().lines.empty()) << m->errorText().value_or("");
    EXPECT_NE(m->project().lines.front().text().find("forward"), std::string::npos);
    EXPECT_EQ(m->errorText(), std::optional<std::string>(VoiceProfile::unusableNote));
    EXPECT_FALSE(m->captions()->madeWithVoice());
    EXPECT_TRUE(std::filesystem::exists(profile / "acoustic" / "means"));
    EXPECT_NE(VoiceProfile::read(profile).note.find("could not be read"), std::string::npos);

    // The aligner, with another profile damaged the same way.
    std::filesystem::remove_all(profile);
    testing::packagedProfile(profile, {1, "en-US", "map", 360000, 120, 22, 11, 1900000000});
    testing::cutInHalf(profile / "acoustic" / "means");
    m->captions()->retimeLine(0);
    EXPECT_FALSE(m->errorText()) << "cleared as the job starts";
    finish(*m);
    EXPECT_EQ(m->errorText(), std::optional<std::string>(VoiceProfile::unusableNote));
    EXPECT_TRUE(std::filesystem::exists(profile / "acoustic" / "means"));
}

// The real recogniser with the project on a disk that fills while it
// listens: the job stops saying so, the captions stay as they were, and
// what was heard stays in the journal for the next Make captions.
TEST_F(EditorModelTest, ADiskThatFillsWhileListeningStopsTheJobAndKeepsWhatWasHeard) {
    testing::TempDir mount, cache;
    testing::TinyDisk disk(mount.path(), 16 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    testing::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path());
    ProjectStore tiny{std::filesystem::path(mount.path()) / "Projects"};
    Project p = ProjectStore::makeProject(testing::speechVideo(testing::librivoxRecordings(), 0.5, 2), tiny.root(), false);
    p.languageID = "en-US";
    tiny.add(p);
    auto services = speech.services(exports.path());
    services.transcribe = EditorModel::Services::installed().transcribe;
    auto m = std::make_unique<EditorModel>(p, tiny, services);
    loadAndWait(*m);
    const auto journal = tiny.root() / p.id.text() / SpeechJournal::fileName;

    // A page left: the journal's header and a few utterances.
    disk.fill();
    const auto filler = std::filesystem::path(mount.path()) / "filler";
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 4096);
    m->captions()->makeCaptions();
    finish(*m);
    EXPECT_EQ(m->errorText(), std::optional<std::string>("the disk is full"));
    EXPECT_EQ(m->project().lines, p.lines);
    EXPECT_FALSE(m->canUndo());
    const auto kept = SpeechJournal::read(journal);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->heard.empty());

    // With room again, the next run goes on from there to the captions.
    disk.free();
    m->captions()->makeCaptions();
    finish(*m);
    EXPECT_FALSE(m->errorText());
    EXPECT_GT(m->project().lines.size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(journal));
    m->close();
}

TEST_F(EditorModelTest, MakingCaptionsTakesHowWordsAreWrittenAtTheStart) {
    // The settings are asked on the main thread when the job starts; the
    // job keeps that copy.
    // The project's own words come first, then the user's for every
    // project, each entry once.
    bool digits = false;
    auto services = speech.services(exports.path());
    services.textRules = [&digits] {
        SpeechText::Rules rules;
        rules.digits = digits;
        rules.vocabulary = {"Dashwood", "Kubernetes cluster"};
        return rules;
    };
    auto m = std::make_unique<EditorModel>(newProject(), store, services);
    loadAndWait(*m);
    m->captions()->setVocabulary(QStringLiteral("  Quillane \n\ndashwood\nbad \x01 entry"));
    EXPECT_EQ(m->captions()->vocabulary(), QStringLiteral("Quillane\ndashwood"));
    m->undo();  // one step
    EXPECT_EQ(m->captions()->vocabulary(), QString());
    m->redo();
    speech.words = {word("Ten", 0.1, 0.4)};
    m->captions()->makeCaptions();
    digits = true;  // not for this job
    speech.release();
    finish(*m);
    ASSERT_TRUE(speech.transcribedWith);
    EXPECT_FALSE(speech.transcribedWith->digits);
    EXPECT_EQ(speech.transcribedWith->vocabulary,
              (std::vector<std::string>{"Quillane", "dashwood", "Kubernetes cluster"}));
    m->flushSave();
    EXPECT_EQ(stored(m->project()).vocabulary, (std::vector<std::string>{"Quillane", "dashwood"}));
    EXPECT_TRUE(EditorModel::Services::installed().textRules) << "the installed services read the user's settings";
}

TEST_F(EditorModelTest, NoSpeechKeepsTheLinesAndSaysSo) {
    Project p = newProject();
    p.lines = {CaptionLine{.words = {word("kept", 0.1, 0.5)}}};
    auto m = open(p);
    loadAndWait(*m);
    speech.release();  // with no words
    QSignalSpy status(m.get(), &EditorModel::statusChanged);
    m->captions()->makeCaptions();
    while (m->status()) ASSERT_TRUE(status.wait(wait));
    EXPECT_EQ(m->errorText(), CaptionError::noSpeech().message());
    EXPECT_EQ(m->project().lines, p.lines);
}

// What a recognition stopped half way had heard: "hello world" from 0.5 s.
void writeJournal(const std::filesystem::path& file, SpeechJournal::Job job) {
    SpeechJournal::Journal j{std::move(job), {}};
    j.heard.push_back({{8000, 24000},
                       {SpeechWorker::Token{0, 0.5, 0.9, "hello", std::nullopt},
                        SpeechWorker::Token{0, 0.9, 1.4, "world", std::nullopt}}});
    files::writeAtomically(file, SpeechJournal::text(j));
}

TEST_F(EditorModelTest, StopAndKeepMakesTheLinesOfTheWordsHeardSoFarAsOneStep) {
    const Project p = newProject();
    const auto journal = store.root() / p.id.text() / SpeechJournal::fileName;
    for (const bool heard : {false, true}) {
        auto m = open(p);
        loadAndWait(*m);
        speech.words = {word("never", 5, 6)};
        EXPECT_FALSE(m->captions()->listening());
        m->captions()->makeCaptions();
        EXPECT_TRUE(m->captions()->listening());
        ASSERT_TRUE(until([&] { return m->status() == "Listening…"; }));
        std::vector<std::string> kept;
        if (heard) {
            writeJournal(journal, SpeechJournal::jobFor(m->videoFile(), "en-US", {}, {}));
            for (const auto& w : Transcriber::keptWords(journal)) kept.push_back(w.text);
        }
        m->captions()->stopKeeping();
        EXPECT_FALSE(m->status()) << "the job's line goes at once, as with Stop";
        ASSERT_TRUE(until([&] { return !m->captions()->listening(); }));
        if (!heard) {
            // Nothing heard yet: a plain Stop.
            EXPECT_EQ(m->project().lines, p.lines);
            EXPECT_FALSE(m->canUndo());
            continue;
        }
        std::vector<std::string> words;
        for (const auto& l : m->project().lines)
            for (const auto& w : l.words) words.push_back(w.text);
        EXPECT_EQ(words, kept);
        EXPECT_EQ(kept.size(), 2u);
        EXPECT_EQ(m->undoText(), "Undo Make Captions");
        EXPECT_FALSE(std::filesystem::exists(journal)) << "what was kept is done with";
        m->undo();
        EXPECT_EQ(m->project().lines, p.lines);
    }
}

TEST_F(EditorModelTest, OpeningAProjectWhoseRecognitionStoppedHalfWayGoesOnWithIt) {
    const Project p = newProject();
    const auto journal = store.root() / p.id.text() / SpeechJournal::fileName;
    const auto video = store.root() / p.id.text() / p.videoFile;
    struct Case {
        const char* name;
        std::string language;
        std::vector<std::string> vocabulary;
        bool goesOn;
    };
    const Case cases[] = {
        {"the same job", "en-US", {}, true},
        {"another language", "de-DE", {}, false},
        {"other words", "en-US", {"Dashwood"}, false},
    };
    int calls = 0;
    for (const auto& c : cases) {
        writeJournal(journal, SpeechJournal::jobFor(video, c.language, c.vocabulary, {}));
        auto m = open(p);
        loadAndWait(*m);
        if (c.goesOn) {
            ASSERT_TRUE(until([&] { return m->status() == "Listening…"; })) << c.name;
            ++calls;
            m->stopCaptions();
        }
        EXPECT_EQ(speech.count(&ScriptedSpeech::calls), calls) << c.name;
        m->close();
    }
    // A journal of the video as it was before it changed waits too.
    writeJournal(journal, SpeechJournal::jobFor(video, "en-US", {}, {}));
    std::filesystem::last_write_time(video, std::filesystem::last_write_time(video) + std::chrono::seconds(1));
    auto m = open(p);
    loadAndWait(*m);
    EXPECT_FALSE(m->status());
    EXPECT_EQ(speech.count(&ScriptedSpeech::calls), calls);
}

TEST_F(EditorModelTest, StopHidesTheJobAtOnceAndItsLateReportsAreDropped) {
    auto m = open(newProject());
    loadAndWait(*m);
    speech.words = {word("late", 0.1, 0.5)};
    QSignalSpy status(m.get(), &EditorModel::statusChanged);
    m->captions()->makeCaptions();
    m->stopCaptions();
    EXPECT_FALSE(m->status());
    // The stopped job's "Listening…" arrives after the Stop and is dropped;
    // a new job shows only its own reports.
    m->captions()->makeCaptions();
    speech.release();
    while (m->status()) ASSERT_TRUE(status.wait(wait));
    EXPECT_EQ(m->project().lines.size(), 1u);
    EXPECT_FALSE(m->errorText());
}

// --- captions from the user's script and re-timed lines ---------------------------

TEST_F(EditorModelTest, AScriptBecomesLinesOfItsWordsAsWrittenInOneStep) {
    auto m = open(newProject());
    loadAndWait(*m);
    m->captions()->setMaxWords(2);
    m->captions()->makeCaptionsFromScript(" \n\t ");  // no words
    EXPECT_FALSE(m->status());
    EXPECT_EQ(speech.alignCalls, 0);

    const QString script = "Hello,  there\tmy\n\nfriend. Bye!\n";
    QSignalSpy status(m.get(), &EditorModel::statusChanged);
    m->captions()->makeCaptionsFromScript(script);
    EXPECT_EQ(m->status(), "Getting ready…");
    ASSERT_TRUE(status.wait(wait));
    EXPECT_EQ(m->status(), "Matching your script to the speech…");
    EXPECT_EQ(m->statusFraction(), 0.5);
    m->captions()->makeCaptionsFromScript("ignored while the first runs");
    m->captions()->makeCaptions();
    m->captions()->setMaxWords(5);  // not for this job
    speech.release();
    finish(*m);

    EXPECT_EQ(speech.count(&ScriptedSpeech::alignCalls), 1);
    EXPECT_EQ(speech.count(&ScriptedSpeech::calls), 0);
    const std::vector<std::string> words{"Hello,", "there", "my", "friend.", "Bye!"};
    EXPECT_EQ(speech.alignedWords, words);
    EXPECT_EQ(speech.alignedLanguage, "en-US");
    EXPECT_FALSE(speech.alignedWithin);
    EXPECT_EQ(texts(m->project().lines), (std::vector<std::string>{"Hello, there", "my friend.", "Bye!"}));
    std::vector<Word> timed;
    const auto at = ScriptedSpeech::times(words.size(), std::nullopt);
    for (std::size_t i = 0; i < words.size(); ++i) timed.push_back(word(words[i], at[i].first, at[i].second));
    EXPECT_EQ(shape(m->project().lines), shape(CaptionBuilder::group(timed, 2, 0.7, 3.0)));
    EXPECT_FALSE(m->errorText());

    // The words are the user's own: every line is known.
    EXPECT_EQ(m->project().knownLines(), m->project().lines);

    EXPECT_EQ(m->undoText(), "Undo Use Script");
    const auto made = m->project().lines;
    m->undo();
    EXPECT_TRUE(m->project().lines.empty());
    EXPECT_TRUE(m->project().known.empty());
    EXPECT_EQ(m->redoText(), "Redo Use Script");
    m->redo();
    EXPECT_EQ(m->project().lines, made);
}

// A stopped job that still finishes (an aligner that only looks at the stop
// now and then) must not reach the project, nor end the job that replaced it.
TEST_F(EditorModelTest, AStoppedSpeechJobThatFinishesLateChangesNothing) {
    Project p = newProject({.seconds = 4});
    p.lines = {CaptionLine{.words = {word("one", 0.5, 0.9), word("two", 1.0, 1.4)}}};
    const std::pair<const char*, std::function<void(EditorModel&)>> stale[] = {
        {"script", [](EditorModel& e) { e.captions()->makeCaptionsFromScript("stale words"); }},
        {"re-timing", [](EditorModel& e) { e.captions()->retimeLine(0); }},
    };
    for (const auto& [name, start] : stale) {
        auto m = open(p);
        speech.ignoresStop = true;  // no call runs now
        start(*m);
        ASSERT_TRUE(until([&] { return m->status() == "Matching your script to the speech…"; })) << name;
        m->stopCaptions();
        EXPECT_FALSE(m->status()) << name;
        {
            std::lock_guard lock(speech.m);
            speech.ignoresStop = false;
        }
        const int ended = speech.count(&ScriptedSpeech::returned);
        m->captions()->makeCaptionsFromScript("fresh words here");
        ASSERT_TRUE(until([&] { return m->status() == "Matching your script to the speech…"; })) << name;
        speech.release();  // the stopped job, first in line
        ASSERT_TRUE(until([&] { return speech.count(&ScriptedSpeech::returned) == ended + 1; })) << name;
        EXPECT_EQ(m->status(), "Matching your script to the speech…") << name;
        speech.release();
        finish(*m);
        EXPECT_EQ(texts(m->project().lines), std::vector<std::string>{"fresh words here"}) << name;
        EXPECT_FALSE(m->errorText()) << name;
        m->undo();
        EXPECT_EQ(m->project().lines, p.lines) << name;
        EXPECT_FALSE(m->canUndo()) << name;
    }
}

// Lines "one two three" 0.2…1.0, "four" 2.0…2.5, "five six" 2.7…5.8 in a 6 s video.
Project retimeProject(Project p) {
    p.lines = {CaptionLine{.words = {word("one", 0.2, 0.5), word("two", 0.5, 0.7), word("three", 0.7, 1.0)}},
               CaptionLine{.words = {word("four", 2.0, 2.5)}},
               CaptionLine{.words = {word("five", 2.7, 4.0, true), word("six", 4.0, 5.8)}}};
    return p;
}

TEST_F(EditorModelTest, ReTimingALineListensAroundItAndChangesOnlyItsWordTimes) {
    const Project p = retimeProject(newProject({.seconds = 6}));
    auto m = open(p);
    loadAndWait(*m);
    const double length = m->project().duration;
    ASSERT_LT(length, 6.3);
    struct Case {
        int line;
        double from, to;
    } cases[] = {
        {0, 0.0, 1.5},     // the video's start; half a second after the line
        {1, 1.5, 2.7},     // half a second before; the next line's start
        {2, 2.5, length},  // the previous line's end; the video's end
    };
    for (const Case& c : cases) {
        speech.release();
        m->captions()->retimeLine(c.line);
        finish(*m);
        ASSERT_TRUE(speech.alignedWithin) << c.line;
        EXPECT_NEAR(speech.alignedWithin->start, c.from, 1e-9) << c.line;
        EXPECT_NEAR(speech.alignedWithin->end, c.to, 1e-9) << c.line;
        const CaptionLine& before = p.lines[static_cast<std::size_t>(c.line)];
        std::vector<std::string> words;
        for (const Word& w : before.words) words.push_back(w.text);
        EXPECT_EQ(speech.alignedWords, words) << c.line;
        const auto& after = m->project().lines;
        ASSERT_EQ(after.size(), p.lines.size());
        const auto at = ScriptedSpeech::times(before.words.size(), speech.alignedWithin);
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (static_cast<int>(i) != c.line) {
                EXPECT_EQ(after[i], p.lines[i]) << c.line;
                continue;
            }
            EXPECT_EQ(after[i].id, before.id);
            for (std::size_t w = 0; w < before.words.size(); ++w) {
                Word expected = before.words[w];
                std::tie(expected.start, expected.end) = at[w];
                EXPECT_EQ(after[i].words[w], expected) << c.line << " word " << w;
            }
        }
        EXPECT_EQ(m->undoText(), "Undo Re-time Words");
        m->undo();
        EXPECT_EQ(m->project().lines, p.lines);
    }
}

TEST_F(EditorModelTest, AReTimingIsDroppedWhenItsLineChangedMeanwhile) {
    const Project p = retimeProject(newProject({.seconds = 6}));
    struct Case {
        const char* name;
        std::function<void(EditorModel&)> edit;
        bool applied;
    } cases[] = {
        {"its text edited", [](EditorModel& e) { e.captions()->setText("for", 1); }, false},
        {"it was deleted", [](EditorModel& e) { e.captions()->deleteLine(1); }, false},
        {"its emphasis changed", [](EditorModel& e) { e.captions()->toggleEmphasis(1, 0); }, true},
        {"another line edited", [](EditorModel& e) { e.captions()->setText("uno dos tres", 0); }, true},
        {"a line before it deleted", [](EditorModel& e) { e.captions()->deleteLine(0); }, true},
    };
    for (const Case& c : cases) {
        auto m = open(p);
        m->captions()->retimeLine(1);
        c.edit(*m);
        const auto edited = m->project().lines;
        speech.release();
        finish(*m);
        EXPECT_FALSE(m->errorText()) << c.name;
        if (!c.applied) {
            EXPECT_EQ(m->project().lines, edited) << c.name;
            continue;
        }
        const auto at = ScriptedSpeech::times(1, speech.alignedWithin);
        auto expected = edited;
        for (auto& l : expected)
            if (l.id == p.lines[1].id) std::tie(l.words[0].start, l.words[0].end) = at[0];
        EXPECT_EQ(m->project().lines, expected) << c.name;
    }
}

TEST_F(EditorModelTest, AnAlignmentErrorIsShownAndTheLinesStay) {
    const Project p = retimeProject(newProject({.seconds = 6}));
    speech.alignFailure = std::make_exception_ptr(CaptionError::speechUnavailable());
    const std::pair<const char*, std::function<void(EditorModel&)>> jobs[] = {
        {"script", [](EditorModel& e) { e.captions()->makeCaptionsFromScript("some words"); }},
        {"re-timing", [](EditorModel& e) { e.captions()->retimeLine(2); }},
    };
    for (const auto& [name, start] : jobs) {
        auto m = open(p);
        speech.release();
        start(*m);
        finish(*m);
        EXPECT_EQ(m->errorText(), CaptionError::speechUnavailable().message()) << name;
        EXPECT_EQ(m->project().lines, p.lines) << name;
        EXPECT_FALSE(m->canUndo()) << name;
    }
}

TEST_F(EditorModelTest, EditingCommandsChangeTheLinesAsTheBuilderDoes) {
    Project p = newProject({.seconds = 4});
    p.lines = CaptionBuilder::group({word("alpha", 0.1, 0.4), word("beta", 0.5, 0.8), word("gamma", 0.9, 1.2),
                                     word("delta", 1.3, 1.6)},
                                    2);
    auto m = open(p);
    using Edit = std::function<void(EditorModel&)>;
    using Expect = std::function<std::vector<CaptionLine>(const std::vector<CaptionLine>&)>;
    struct Case {
        const char* name;
        Edit edit;
        Expect expect;
    };
    const std::vector<Case> cases{
        {"split", [](EditorModel& e) { e.captions()->split(0, 0); }, [](auto& l) { return CaptionBuilder::split(l, 0, 0); }},
        {"merge", [](EditorModel& e) { e.captions()->merge(0); }, [](auto& l) { return CaptionBuilder::merge(l, 0); }},
        {"shift one", [](EditorModel& e) { e.captions()->shiftLine(1, 0.1); },
         [&](auto& l) { return CaptionBuilder::shift(l, 0.1, 1, p.duration); }},
        {"shift all", [](EditorModel& e) { e.captions()->shiftAll(-9); },
         [&](auto& l) { return CaptionBuilder::shift(l, -9, std::nullopt, p.duration); }},
        {"emphasis", [](EditorModel& e) { e.captions()->toggleEmphasis(1, 1); },
         [](auto& l) { return CaptionBuilder::toggleEmphasis(l, 1, 1); }},
        {"auto emphasis", [](EditorModel& e) { e.captions()->autoEmphasis(); },
         [](auto& l) { return CaptionBuilder::autoEmphasis(l); }},
        {"edit", [](EditorModel& e) { e.captions()->setText("one two three", 1); },
         [](auto& l) {
             auto r = l;
             r[1] = *CaptionBuilder::edit(l[1], "one two three");
             return r;
         }},
        {"edit to nothing removes", [](EditorModel& e) { e.captions()->setText("  ", 0); },
         [](auto& l) { return std::vector(l.begin() + 1, l.end()); }},
        {"delete", [](EditorModel& e) { e.captions()->deleteLine(1); }, [](auto& l) { return std::vector(l.begin(), l.begin() + 1); }},
    };
    for (const Case& c : cases) {
        m->setProject(p);
        c.edit(*m);
        EXPECT_EQ(shape(m->project().lines), shape(c.expect(p.lines))) << c.name;
    }
    m->setProject(p);
    m->captions()->setTextForLineID("by id", QString::fromStdString(p.lines[1].id.text()));
    EXPECT_EQ(m->project().lines[1].text(), "by id");

    m->captions()->toggleEmphasis(0, 0);
    m->captions()->clearEmphasis();
    for (const auto& l : m->project().lines)
        for (const auto& w : l.words) EXPECT_FALSE(w.emphasis);
}

TEST_F(EditorModelTest, FindGoesRoundTheMatchesAndEachReplacementIsOneStepThatSaysItsCount) {
    Project p = newProject({.seconds = 4});
    auto line = [](std::vector<Word> words) { return CaptionLine{Uuid::random(), std::move(words)}; };
    p.lines = {line({word("the", 0.1, 0.3), word("colour", 0.3, 0.6), word("red", 0.6, 0.9)}),
               line({word("no", 1.0, 1.2), word("match", 1.2, 1.4)}),
               line({word("Colour,", 1.5, 1.8), word("colours", 1.8, 2.2)})};
    p.lines[0].words[1].confidence = 0.3;
    p.vocabulary = {"Dashwood"};
    auto m = open(p);
    FindPart& find = *m->captions()->find();
    QSignalSpy chosen(&find, &FindPart::chosen);
    find.setOpen(true);
    find.setQuery("colour");
    EXPECT_EQ(find.countText(), "1 of 3");
    EXPECT_EQ(find.currentLineID(), QString::fromStdString(p.lines[0].id.text()));
    find.setWholeWords(true);
    EXPECT_EQ(find.countText(), "1 of 2");
    find.previous();
    EXPECT_EQ(find.countText(), "2 of 2");
    EXPECT_EQ(find.currentLine(), 2);
    find.next();
    EXPECT_EQ(find.currentLine(), 0);
    EXPECT_EQ(chosen.size(), 3);

    for (const char* blank : {"", "  "}) {
        find.setReplacement(blank);
        find.replaceAll();
        find.replace();
        EXPECT_EQ(find.info(), FindPart::notAWord) << blank;
    }
    EXPECT_EQ(m->project().lines, p.lines);
    EXPECT_FALSE(m->canUndo());

    find.setReplacement("color");
    find.setAddToWords(true);
    find.replaceAll();
    EXPECT_EQ(texts(m->project().lines), (std::vector<std::string>{"the color red", "no match", "color, colours"}));
    EXPECT_EQ(m->project().lines[0].words[1].start, 0.3);
    EXPECT_FALSE(m->project().lines[0].words[1].confidence);
    EXPECT_EQ(m->project().vocabulary, (std::vector<std::string>{"Dashwood", "color"}));
    EXPECT_EQ(find.info(), "Replaced 2");
    EXPECT_EQ(find.countText(), "No matches");
    EXPECT_EQ(m->undoText(), "Undo Replace All");
    m->undo();
    EXPECT_EQ(m->project().lines, p.lines);
    EXPECT_EQ(m->project().vocabulary, p.vocabulary);
    EXPECT_FALSE(m->canUndo());
    EXPECT_EQ(find.info(), "");
    EXPECT_EQ(find.countText(), "1 of 2");

    // One match, into two words: the line is rebuilt as a typed edit
    // would be, and the next match is chosen.
    find.setAddToWords(false);
    find.setReplacement("dark colour");
    find.replace();
    EXPECT_EQ(texts(m->project().lines)[0], "the dark colour red");
    EXPECT_EQ(shape({m->project().lines[0]}), shape({*CaptionBuilder::edit(p.lines[0], "the dark colour red")}));
    EXPECT_EQ(find.info(), "Replaced 1");
    EXPECT_EQ(find.countText(), "2 of 2") << "the match after the replacement, not the one inside it";
    EXPECT_EQ(find.currentLine(), 2);
    EXPECT_EQ(m->project().vocabulary, p.vocabulary);
    m->undo();
    EXPECT_EQ(m->project().lines, p.lines);
}

// A line is known once the user typed over it or confirmed its text; it
// stays known when split, and a join is known only when both parts were.
TEST_F(EditorModelTest, LinesTypedOverOrConfirmedAreKnownThroughSplitsAndJoins) {
    Project p = newProject({.seconds = 4});
    p.lines = CaptionBuilder::group({word("alpha", 0.1, 0.4), word("beta", 0.5, 0.8), word("gamma", 0.9, 1.2),
                                     word("delta", 1.3, 1.6), word("omega", 1.7, 1.9)},
                                    2);
    auto m = open(p);
    auto known = [&] {
        std::vector<std::string> out;
        for (const auto& l : m->project().knownLines()) out.push_back(l.text());
        return out;
    };
    using Texts = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(EditorModel&)> edit;
        Texts known;
    };
    const std::vector<Case> cases{
        {"nothing done", [](EditorModel&) {}, {}},
        {"confirmed as it is", [](EditorModel& e) { e.captions()->setText("alpha beta", 0); }, {"alpha beta"}},
        {"typed over", [](EditorModel& e) { e.captions()->setText("gamma delta!", 1); }, {"gamma delta!"}},
        {"typed over and split", [](EditorModel& e) { e.captions()->setText("Alpha beta", 0), e.captions()->split(0, 0); },
         {"Alpha", "beta"}},
        {"joined with an unknown line", [](EditorModel& e) { e.captions()->setText("Alpha beta", 0), e.captions()->merge(0); }, {}},
        {"joined with a known line",
         [](EditorModel& e) { e.captions()->setText("Alpha beta", 0), e.captions()->setText("gamma delta", 1), e.captions()->merge(0); },
         {"Alpha beta gamma delta"}},
        {"typed over, then deleted", [](EditorModel& e) { e.captions()->setText("Alpha beta", 0), e.captions()->deleteLine(0); }, {}},
        {"typed over, then re-grouped", [](EditorModel& e) { e.captions()->setText("Alpha beta", 0), e.captions()->setMaxWords(3); }, {}},
    };
    for (const Case& c : cases) {
        m->setProject(p);
        c.edit(*m);
        EXPECT_EQ(known(), c.known) << c.name;
    }
    // Knowing is part of the edit: undo takes it back with the text.
    m->setProject(p);
    m->captions()->setText("alpha beta", 0);
    m->captions()->setText("Gamma delta", 1);
    m->undo();
    EXPECT_EQ(known(), Texts{"alpha beta"});
    m->redo();
    EXPECT_EQ(known(), (Texts{"alpha beta", "Gamma delta"}));
    m->flushSave();
    EXPECT_EQ(stored(m->project()).known, m->project().known);
}

TEST_F(EditorModelTest, CommandsThatChangeNothingDoNotSave) {
    Project p = newProject();
    p.lines = {CaptionLine{.words = {word("only", 0.1, 0.5)}}};
    p.maxWords = 4;
    auto m = open(p);
    QSignalSpy changed(m.get(), &EditorModel::assigned);
    m->captions()->setText("x", 5);
    m->captions()->setText("x", -1);
    m->captions()->deleteLine(1);
    m->captions()->setMaxWords(4);
    m->format()->setName(QString::fromStdString(p.name));
    EXPECT_EQ(changed.count(), 0);

    struct Case {
        int in, stored;
    };
    for (Case c : {Case{0, 1}, Case{40, 12}, Case{7, 7}}) {
        m->captions()->setMaxWords(c.in);
        EXPECT_EQ(m->project().maxWords, c.stored);
    }
}

TEST_F(EditorModelTest, PresetsAndStyleFieldsWriteTheProject) {
    auto m = open(newProject());
    m->look()->setStyleY(0.3);
    m->look()->applyPreset("bigWord");
    EXPECT_EQ(m->project().style,
              CaptionStyle::preset(StyleKind::bigWord, CaptionStyle{.y = 0.3, .clearOfButtons = true}));
    m->look()->setClearOfButtons(false);
    EXPECT_FALSE(m->project().style.clearOfButtons);
    m->undo();
    EXPECT_TRUE(m->project().style.clearOfButtons) << "new projects keep lines clear of the side buttons";
    m->look()->applyPreset("lowerThird");
    EXPECT_DOUBLE_EQ(m->project().style.y, 0.86);
    m->look()->setTextColor(QColor::fromHsvF(0, 1, 1, 0.5));
    const RGBA text = m->project().style.text;
    EXPECT_EQ(std::tuple(text.r, text.g, text.b), std::tuple(1.0, 0.0, 0.0));
    EXPECT_NEAR(text.a, 0.5, 1e-4);  // Qt keeps 16 bits a component
    m->format()->setAspect("square");
    m->format()->setFill("fit");
    m->format()->setAspect("nonsense");
    EXPECT_EQ(m->project().aspect, Aspect::square);
    EXPECT_EQ(m->project().fill, FillMode::fit);
}

TEST_F(EditorModelTest, TheCharacterLimitRegroupsInOneStepAndMakesTheNewLines) {
    Project p = newProject();
    p.lines = CaptionBuilder::group({word("aaaaa", 0.1, 0.2), word("bbbbb", 0.2, 0.3), word("ccccc", 0.3, 0.4),
                                     word("ddddd", 0.4, 0.5)},
                                    4);
    store.save(p);
    auto m = open(p);
    m->captions()->setMaxChars(12);
    EXPECT_EQ(m->captions()->maxChars(), 12);
    EXPECT_EQ(texts(m->project().lines), (std::vector<std::string>{"aaaaa bbbbb", "ccccc ddddd"}));
    EXPECT_EQ(m->undoText(), "Undo Characters per Line");
    m->captions()->setMaxWords(1);  // regrouping by words keeps the characters limit, and the other way round
    m->captions()->setMaxWords(4);
    EXPECT_EQ(m->project().lines.size(), 2u);
    m->undo();
    m->undo();
    m->undo();
    EXPECT_EQ(m->project(), p) << "one step each";
    struct Case {
        int given, kept;
    } cases[] = {{5, 12}, {100, 60}, {-1, 0}, {30, 30}, {0, 0}};
    for (const Case& c : cases) {
        m->captions()->setMaxChars(c.given);
        EXPECT_EQ(m->project().maxChars, c.kept) << c.given;
    }

    // Captions made from the speech and from a script keep to the limit
    // the project had when they were asked for.
    loadAndWait(*m);
    m->captions()->setMaxChars(12);
    speech.words = {word("Hello", 0.1, 0.4), word("there", 0.5, 0.8), word("my", 0.9, 1.0), word("friend.", 1.1, 1.5)};
    speech.release();
    m->captions()->makeCaptions();
    finish(*m);
    EXPECT_EQ(texts(m->project().lines), (std::vector<std::string>{"Hello there", "my friend."}));
    m->captions()->makeCaptionsFromScript("Wonderful day to you");
    speech.release();
    finish(*m);
    EXPECT_EQ(texts(m->project().lines), (std::vector<std::string>{"Wonderful", "day to you"}));
}

TEST_F(EditorModelTest, OnAVerticalVideoBottomAndDraggingKeepCaptionsAboveTheAppsText) {
    Project p = newProject();
    ASSERT_EQ(p.aspect, Aspect::vertical);
    // The second line takes more rows than the first.
    p.lines = {CaptionLine{.words = {word("Hi", 0.1, 0.3)}},
               CaptionLine{.words = {word("Everyone", 0.4, 0.6), word("watching", 0.6, 0.8), word("this", 0.8, 1.0),
                                     word("wonderful", 1.0, 1.2), word("video", 1.2, 1.4)}}};
    p.style.size = 0.08;
    store.save(p);
    auto m = open(p);
    loadAndWait(*m);
    const Size canvas = m->canvas();
    ASSERT_LT(canvas.width / canvas.height, 0.57);
    const QVariantMap area = m->look()->property("appButtonsArea").toMap();
    EXPECT_EQ(area.value("bottom").toDouble(), 0.2);
    EXPECT_EQ(area.value("right").toDouble(), 0.15);

    // Bottom: the tallest caption, as the painter lays it out, ends on the band.
    m->look()->setPosition("bottom");
    const double stop = m->look()->styleY();
    CaptionPainter painter;
    const RenderScene scene(m->project());
    double lowest = 0;
    for (const auto& line : scene.lines)
        lowest = std::max(lowest, painter.layout(line.words, scene.style, canvas)->rowRects.back().maxY() / canvas.height);
    EXPECT_NEAR(lowest, 0.8, 1e-6);
    EXPECT_EQ(positionFor(stop), CaptionPosition::bottom) << "and the control still says Bottom";

    struct Case {
        const char* name;
        double from, wanted, y;
    } cases[] = {
        {"above the band: follows", 0.3, 0.5, 0.5},
        {"into the band: stops", 0.3, stop + 0.05, stop},
        {"from the stop, a little further: stays", stop, stop + CaptionPlacement::passDistance - 0.001, stop},
        {"well past it: goes in", stop, stop + CaptionPlacement::passDistance + 0.01,
         stop + CaptionPlacement::passDistance + 0.01},
        {"already in the band: follows", 0.93, 0.9, 0.9},
        {"out of the band: follows", 0.93, 0.4, 0.4},
    };
    for (const Case& c : cases) {
        m->look()->dragCaptions(c.from, c.wanted);
        EXPECT_NEAR(m->look()->styleY(), c.y, 1e-9) << c.name;
    }

    // Another shape: no band, the usual Bottom, nothing stops a drag.
    QSignalSpy canvasChanged(m.get(), &EditorModel::canvasChanged);
    m->format()->setAspect("wide");
    ASSERT_TRUE(canvasChanged.wait(wait));
    EXPECT_FALSE(m->look()->property("appButtonsArea").isValid());
    m->look()->setPosition("bottom");
    EXPECT_EQ(m->look()->styleY(), positionY(CaptionPosition::bottom));
    m->look()->dragCaptions(0.3, 0.9);
    EXPECT_EQ(m->look()->styleY(), 0.9);
}

// "Keep the speaker in frame" starts on for a new project, is one undo
// step, and leaves the camera path's shots (and the user's placements) alone.
TEST_F(EditorModelTest, KeepTheSpeakerInFrameIsOneUndoStep) {
    Project p = newProject({.seconds = 1});
    EXPECT_TRUE(p.camera.follow);
    p.camera.shots = {CameraShot{0, 1, 0.5, {0.2, 0.3}, 0.7}};
    auto m = open(p);
    EXPECT_TRUE(m->format()->followFaces());
    m->format()->setFollowFaces(false);
    EXPECT_FALSE(m->project().camera.follow);
    EXPECT_EQ(m->project().camera.shots, p.camera.shots);
    m->undo();
    EXPECT_EQ(m->project().camera, p.camera);
}

// The speaker is searched for in the background when a Fill project that
// follows faces opens without a path for its trim. What is found goes into
// the project without a step and keeps the shot the user placed by hand;
// undoing a step made before it came keeps what was found.
TEST_F(EditorModelTest, TheSpeakerIsFoundInTheBackgroundWithoutAStep) {
    if (!std::filesystem::exists(testing::facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    Project p = newProject(testing::faceClip(2, "450"));  // the face's centre at 0.8
    p.fill = FillMode::fill;
    p.camera.shots = {CameraShot{0, 0.5, 0.1, {}, 0.3}};  // placed by hand; the rest not searched yet
    store.save(p);
    auto services = speech.services(exports.path());
    services.analyseFaces = EditorModel::Services::installed().analyseFaces;
    auto m = std::make_unique<EditorModel>(p, store, services);
    m->format()->setFollowFaces(false);
    m->format()->setFollowFaces(true);  // two steps, before anything is found
    QSignalSpy found(m->format(), &FormatPart::facesFound);
    QSignalSpy faces(m->format(), &FormatPart::facesChanged);
    m->load();
    EXPECT_TRUE(m->format()->facesProgress());
    // The search runs at idle priority: on a busy machine it waits for a free processor.
    ASSERT_TRUE(found.wait(10 * wait));
    EXPECT_FALSE(m->format()->facesProgress());
    EXPECT_FALSE(m->format()->facesProblem());
    EXPECT_GE(faces.count(), 2);  // started, ended

    const auto& shots = m->project().camera.shots;
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots.front().start, 0);
    EXPECT_NEAR(shots.back().end, 2, 1e-6) << "the whole trim";
    EXPECT_EQ(shots.front().manual, 0.3) << "the placement by hand stays";
    CameraPath automatic = m->project().camera;
    automatic.shots.front().manual.reset();
    EXPECT_NEAR(Camera::centreAt(automatic, 1.5), 0.8, 0.05) << "the face is followed";
    EXPECT_EQ(m->undoText(), "Undo Keep the Speaker in Frame") << "finding is not a step";

    const auto foundShots = shots;
    m->undo();
    EXPECT_FALSE(m->project().camera.follow);
    EXPECT_EQ(m->project().camera.shots, foundShots) << "undo keeps what was found";
    m->redo();
    EXPECT_TRUE(m->project().camera.follow);
    EXPECT_EQ(m->project().camera.shots, foundShots);

    // Saved with the project, so the next opening does not search again.
    m->flushSave();
    EXPECT_EQ(stored(p).camera.shots, foundShots);
    m->close();
    auto again = std::make_unique<EditorModel>(stored(p), store, services);
    again->load();
    EXPECT_FALSE(again->format()->facesProgress());
}

// With two faces in the shot and lines of nobody, one face is framed for
// the shot, as before; once the lines say who speaks, the crop at the play
// head is on whoever speaks there, at once, from what was found, without a
// new search.
TEST_F(EditorModelTest, WithTwoFacesTheCropGoesToTheLinesSpeaker) {
    if (!std::filesystem::exists(testing::facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    // The left face (centre 0.145) speaks 0–3 s, the right one (0.815) 3–6 s.
    Project p = newProject(testing::twoFaceClip(6, "lt(t,3)*lt(mod(t,0.3),0.15)", "gte(t,3)*lt(mod(t,0.3),0.15)"));
    p.fill = FillMode::fill;
    for (int k = 0; k < 2; ++k) {
        CaptionLine l;
        for (double t = 3 * k + 0.1; t + 0.4 <= 3 * k + 3; t += 0.5) l.words.push_back({Uuid::random(), "word", t, t + 0.4});
        p.lines.push_back(l);
    }
    store.save(p);
    auto services = speech.services(exports.path());
    services.analyseFaces = EditorModel::Services::installed().analyseFaces;
    auto m = std::make_unique<EditorModel>(p, store, services);
    QSignalSpy found(m->format(), &FormatPart::facesFound);
    m->load();
    ASSERT_TRUE(found.wait(10 * wait));
    auto centreAt = [&](double t) {
        m->playback()->seek(t);
        EXPECT_TRUE(until([&] { return std::abs(m->time() - t) < 0.05; }));
        return m->format()->pictureCentre();
    };
    EXPECT_NEAR(centreAt(1.5), centreAt(4.5), 1e-3) << "one face for the shot";

    const CameraPath path = m->project().camera;
    m->editProject([](Project& q) {
        q.speakers = Speakers::defaults(2);
        q.lines[0].speaker = 0;
        q.lines[1].speaker = 1;
    });
    EXPECT_GT(centreAt(4.5), 0.7) << "on the right, who speaks";
    EXPECT_LT(centreAt(1.5), 0.3) << "on the left, who speaks";
    EXPECT_EQ(m->project().camera, path);
    EXPECT_FALSE(m->format()->facesProgress()) << "not searched again";
}

// Closing the project stops the search, and nothing it found is stored;
// a video that cannot be searched leaves one quiet line and a centred crop.
TEST_F(EditorModelTest, TheSearchForTheSpeakerStopsOnCloseAndAFailureIsOneLine) {
    if (!std::filesystem::exists(testing::facePhoto)) GTEST_SKIP() << "python3-skimage's data is not installed";
    auto services = speech.services(exports.path());
    services.analyseFaces = EditorModel::Services::installed().analyseFaces;
    {
        Project p = newProject(testing::faceClip(20, "100+t*20"));
        p.fill = FillMode::fill;
        store.save(p);
        auto m = std::make_unique<EditorModel>(p, store, services);
        QSignalSpy found(m->format(), &FormatPart::facesFound);
        QSignalSpy faces(m->format(), &FormatPart::facesChanged);
        m->load();
        ASSERT_TRUE(until([&] { return m->format()->facesProgress() && *m->format()->facesProgress() > 0; }));
        m->close();
        EXPECT_FALSE(m->format()->facesProgress()) << "the line goes at once";
        m.reset();  // joins the search
        QCoreApplication::processEvents();
        EXPECT_EQ(found.count(), 0);
        EXPECT_TRUE(stored(p).camera.shots.empty());
    }
    {
        Project p = newProject({.seconds = 1});
        p.fill = FillMode::fill;
        store.save(p);
        const auto video = store.root() / p.id.text() / p.videoFile;
        std::filesystem::remove(video);  // a new file: the fixture it was copied from stays whole
        std::ofstream(video) << "not a video";
        auto m = std::make_unique<EditorModel>(p, store, services);
        m->load();
        ASSERT_TRUE(until([&] { return !m->format()->facesProgress(); }));
        EXPECT_EQ(m->format()->facesProblem().value_or(""), "The speaker could not be found, so the crop stays centred.");
        EXPECT_TRUE(m->project().camera.shots.empty());
        EXPECT_FALSE(m->canUndo());
    }
}

// A project made before the camera path opens with following off, is
// not searched, and is written back without a camera path.
TEST_F(EditorModelTest, AnOlderProjectStaysAsItWasAfterOpeningAndSaving) {
    Project p = newProject();
    p.fill = FillMode::fill;
    store.save(p);
    const auto file = store.root() / p.id.text() / "project.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(file));
    j.erase("camera");
    std::ofstream(file, std::ios::trunc) << j.dump(2);
    const Project old = readProjectFile(file);
    EXPECT_FALSE(old.camera.follow);

    auto services = speech.services(exports.path());
    services.analyseFaces = EditorModel::Services::installed().analyseFaces;
    auto m = std::make_unique<EditorModel>(old, store, services);
    loadAndWait(*m);
    EXPECT_FALSE(m->format()->followFaces());
    EXPECT_FALSE(m->format()->facesProgress()) << "not searched";
    m->format()->setName("Renamed");
    m->flushSave();
    const nlohmann::json after = nlohmann::json::parse(std::ifstream(file));
    EXPECT_FALSE(after.contains("camera"));
    EXPECT_EQ(after.at("name"), "Renamed");
    EXPECT_EQ(readProjectFile(file).camera, old.camera);
}

class EditorExportTest : public EditorModelTest {
protected:
    // Every video file under `root`, in any folder.
    static std::set<std::filesystem::path> videosIn(const std::filesystem::path& root) {
        std::set<std::filesystem::path> out;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".mp4") out.insert(it->path());
        return out;
    }
    static unsigned mode(const std::filesystem::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(EditorExportTest, AnExportWithoutAFolderWritesTheStemIntoTheExportsFolder) {
    Project p = newProject({.seconds = 1});
    p.name = "Holiday: day 1";
    p.lines = {CaptionLine{.words = {word("hi", 0.1, 0.5)}}};
    auto m = open(p);
    loadAndWait(*m);
    std::vector<std::optional<std::filesystem::path>> results;
    QSignalSpy finished(m->output(), &OutputPart::exportFinished);
    m->output()->exportVideo(std::nullopt, [&](auto f) { results.push_back(f); });
    EXPECT_EQ(m->output()->exportFraction(), 0.0);
    m->output()->exportVideo(std::nullopt, [&](auto f) { results.push_back(f); });  // ignored, never called
    // Edits during the export do not reach it.
    m->format()->setTrimEnd(0.5);
    m->format()->setName("Another");
    ASSERT_TRUE(finished.wait(wait));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    const std::filesystem::path made = *results[0];
    EXPECT_EQ(made.filename(), p.fileStem() + " captions.mp4");
    EXPECT_EQ(made.parent_path().parent_path(), exports.path());  // in a folder of its own
    EXPECT_EQ(m->output()->exportedVideo(), made);
    EXPECT_FALSE(m->output()->exportFraction());
    EXPECT_NEAR(VideoPipeline::info(made).duration, 1.0, 0.1);
}

// Only the lines exported as they still are become known; an export that
// fails or is cancelled makes none known.
TEST_F(EditorExportTest, AnExportMakesKnownTheLinesItShowedThatAreStillAsTheyWere) {
    Project p = newProject({.seconds = 1});
    p.lines = {CaptionLine{.words = {word("hi", 0.1, 0.4)}}, CaptionLine{.words = {word("there", 0.5, 0.8)}}};
    auto m = open(p);
    loadAndWait(*m);
    int ended = 0;
    m->output()->exportVideo(std::nullopt, [&](auto) { ++ended; });
    m->output()->cancelExport();
    QTRY_COMPARE_WITH_TIMEOUT(ended, 1, wait);
    EXPECT_TRUE(m->project().known.empty());

    m->output()->exportVideo(std::nullopt, [&](auto) { ++ended; });
    m->captions()->shiftLine(1, 0.05);  // changed while the export runs
    QTRY_COMPARE_WITH_TIMEOUT(ended, 2, wait);
    EXPECT_EQ(m->project().known, std::vector{p.lines[0].id});
    m->flushSave();
    EXPECT_EQ(stored(m->project()).known, m->project().known);
}

TEST_F(EditorExportTest, CancelShowsNothingAndCallsDoneOnceWithoutAFile) {
    auto m = open(newProject({.width = 640, .height = 360, .seconds = 6}));
    loadAndWait(*m);
    std::vector<std::optional<std::filesystem::path>> results;
    QSignalSpy finished(m->output(), &OutputPart::exportFinished);
    m->output()->exportVideo(std::nullopt, [&](auto f) { results.push_back(f); });
    m->output()->cancelExport();
    EXPECT_FALSE(m->output()->exportFraction());
    ASSERT_TRUE(finished.wait(wait));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0]);
    EXPECT_FALSE(m->errorText());
    EXPECT_FALSE(m->output()->exportedVideo());
    EXPECT_TRUE(videosIn(exports.path()).empty());
}

// Cancel, then Export at once: the cancelled export is still winding down
// while the new one writes. Whatever the order in which they end, the new
// export's file is whole and the cancelled one leaves nothing.
TEST_F(EditorExportTest, AnExportStartedRightAfterACancelKeepsItsFile) {
    auto m = open(newProject({.width = 640, .height = 360, .seconds = 2}));
    loadAndWait(*m);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::optional<std::filesystem::path>> results(2, std::filesystem::path("unset"));
        int ended = 0;
        // The first is slow to wind down (a 4K HEVC frame takes a while),
        // the second quick to write, so it is done before the first is.
        m->output()->setQuality("uhd");
        m->output()->setCodec("hevc");
        m->output()->exportVideo(std::nullopt, [&](auto f) { results[0] = f, ++ended; });
        ASSERT_TRUE(until([&] { return m->output()->exportFraction().value_or(0) > 0; })) << round;  // writing its file
        m->output()->cancelExport();
        m->output()->setQuality("hd");
        m->output()->setCodec("h264");
        m->output()->exportVideo(std::nullopt, [&](auto f) { results[1] = f, ++ended; });
        // Both exports share two cores; under the sanitizers the cancelled
        // 4K frame alone can take longer than the usual wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 2; }, 6 * wait)) << round;
        EXPECT_FALSE(results[0]) << round;
        ASSERT_TRUE(results[1]) << round << ": " << m->errorText().value_or("");
        ASSERT_TRUE(std::filesystem::is_regular_file(*results[1])) << round;
        EXPECT_NEAR(VideoPipeline::info(*results[1]).duration, 2.0, 0.1) << round;
        EXPECT_EQ(m->output()->exportedVideo(), results[1]) << round;
        EXPECT_FALSE(m->errorText()) << round;
        EXPECT_EQ(videosIn(exports.path()), std::set{*results[1]}) << round << ": the cancelled one left nothing";
    }
}

TEST_F(EditorExportTest, ExportsGoToAPrivateFolderOfTheUsersCache) {
    struct Case {
        std::optional<std::string> cache, home;
        std::string expected;
    } cases[] = {
        {"/data/cache", "/home/ana", "/data/cache/Orvana/Exports"},
        {std::nullopt, "/home/ana", "/home/ana/.cache/Orvana/Exports"},
        {"relative/cache", "/home/ana", "/home/ana/.cache/Orvana/Exports"},  // ignored, as XDG says
    };
    for (const Case& c : cases) {
        testing::ScopedEnv cache("XDG_CACHE_HOME", c.cache), home("HOME", c.home);
        EXPECT_EQ(EditorModel::Services::installed().exportsFolder, c.expected) << c.expected;
    }
}

// The exports folder is made (or narrowed) to the user alone; each export
// writes into a fresh folder of its own there, and the previous export's
// file goes when the next starts. A folder of another user's is refused.
TEST_F(EditorExportTest, EachExportWritesIntoAFolderOfItsOwnThatOnlyTheUserReads) {
    Project p = newProject({.seconds = 1});
    p.name = "Walk";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> before;
        bool makesParent;
    } cases[] = {
        {"missing", [](const std::filesystem::path&) {}, true},
        {"open to all", [](const std::filesystem::path& root) {
             std::filesystem::create_directories(root);
             std::filesystem::permissions(root, std::filesystem::perms::all);
         }, false},
    };
    for (const Case& c : cases) {
        testing::TempDir cache;
        const std::filesystem::path root = std::filesystem::path(cache.path()) / "Orvana" / "Exports";
        c.before(root);
        auto services = speech.services(root);
        EditorModel m(p, store, services);
        std::vector<std::filesystem::path> made;
        for (int i = 0; i < 2; ++i) {
            QSignalSpy finished(m.output(), &OutputPart::exportFinished);
            m.output()->exportVideo();
            ASSERT_TRUE(finished.wait(wait)) << c.name;
            ASSERT_TRUE(m.output()->exportedVideo()) << c.name << ": " << m.errorText().value_or("");
            made.push_back(*m.output()->exportedVideo());
        }
        EXPECT_EQ(mode(root), 0700u) << c.name;
        if (c.makesParent) {
            EXPECT_EQ(mode(root.parent_path()), 0700u) << c.name;
        }
        for (const auto& file : made) {
            EXPECT_EQ(file.parent_path().parent_path(), root) << c.name;
            EXPECT_EQ(file.filename(), "Walk captions.mp4") << c.name;
        }
        EXPECT_NE(made[0].parent_path(), made[1].parent_path()) << c.name;
        EXPECT_EQ(mode(made[1].parent_path()), 0700u) << c.name;
        EXPECT_EQ(videosIn(root), std::set{made[1]}) << c.name << ": the first went when the second started";
    }

    testing::TempDir cache;
    const std::filesystem::path theirs = std::filesystem::path(cache.path()) / "Exports";
    std::filesystem::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EditorModel m(p, store, speech.services(theirs));
    QSignalSpy finished(m.output(), &OutputPart::exportFinished);
    m.output()->exportVideo();
    ASSERT_TRUE(finished.wait(wait));
    EXPECT_EQ(finished.front().front().toString(), QString());
    EXPECT_EQ(m.errorText(), CaptionError::exportFailed(theirs.string() + ": the folder belongs to another user").message());
    EXPECT_TRUE(std::filesystem::is_empty(theirs));
}

// Another copy of the program starting up clears what earlier runs left,
// but not the export this one is writing, nor files that are not exports.
TEST_F(EditorExportTest, TheCleanUpLeavesARunningExportAndOtherFilesAlone) {
    const std::filesystem::path root = exports.path();
    std::filesystem::create_directories(root / "export-earlier");
    std::ofstream(root / "export-earlier" / "Old captions.mp4") << "old";
    std::ofstream(root / "notes.txt") << "mine";

    // Short, so that even a build with sanitizers composes it in time.
    auto m = open(newProject({.width = 640, .height = 360, .seconds = 1.5}));
    QSignalSpy finished(m->output(), &OutputPart::exportFinished);
    m->output()->exportVideo();
    ASSERT_TRUE(until([&] { return m->output()->exportFraction().value_or(0) > 0; }));  // writing its file
    ExportController::removeLeftovers(root);
    EXPECT_FALSE(std::filesystem::exists(root / "export-earlier"));
    EXPECT_TRUE(std::filesystem::exists(root / "notes.txt"));
    ASSERT_TRUE(finished.count() > 0 || finished.wait(3 * wait));
    ASSERT_TRUE(m->output()->exportedVideo()) << m->errorText().value_or("");
    const std::filesystem::path made = *m->output()->exportedVideo();
    EXPECT_NEAR(VideoPipeline::info(made).duration, 1.5, 0.1);

    ExportController::removeLeftovers(root);  // still offered for saving
    EXPECT_TRUE(std::filesystem::exists(made));
    m.reset();
    ExportController::removeLeftovers(root);  // now a leftover
    EXPECT_FALSE(std::filesystem::exists(made.parent_path()));
    EXPECT_TRUE(std::filesystem::exists(root / "notes.txt"));
}

TEST_F(EditorExportTest, DoneIsCalledWhenTheModelIsGone) {
    auto m = open(newProject({.width = 640, .height = 360, .seconds = 6}));
    bool called = false;
    std::optional<std::filesystem::path> result{"unset"};
    m->output()->exportVideo(std::nullopt, [&](auto f) {
        called = true;
        result = f;
    });
    m.reset();  // stops the export and waits for its thread, which has queued `done`
    EXPECT_FALSE(called);
    QCoreApplication::processEvents();
    EXPECT_TRUE(called);
    EXPECT_FALSE(result);
}

TEST_F(EditorModelTest, AVideoThatCannotBeOpenedShowsTheError) {
    Project p = newProject();
    std::filesystem::resize_file(store.root() / p.id.text() / p.videoFile, 100);
    auto m = open(p);
    QSignalSpy rebuilt(m->playback(), &PlaybackPart::previewRebuilt);
    m->load();
    ASSERT_TRUE(rebuilt.wait(wait));
    EXPECT_FALSE(m->playback()->ready());
    EXPECT_EQ(m->errorText(), CaptionError::notAVideo().message());
}

}  // namespace
}  // namespace orvana
