// The editor screen in the real window: its layouts, the tab picker, closing
// (the last edit is saved), and the export tab's export, cancel, save and
// subtitle buttons.
#include "fixtures/speech.h"
#include "fixtures/videos.h"
#include "support/env.h"
#include "support/faults.h"
#include "editor/app_settings.h"
#include "model/subtitles.h"
#include "render/fonts.h"
#include "window.h"

#include <QSignalSpy>
#include <QTest>

#include <fstream>

using namespace orvana;
using orvana::testing::Window;
namespace fs = std::filesystem;

namespace {

// Builds a project from a one-second test video and puts it in the store. With withLines it gets
// one caption of two words, "Hello" from 0.1 to 0.4 and "there" from 0.4 to 0.8, which the undo,
// subtitle and speaker tests count on. The caption is set before the project is added, so the
// editor finds it on opening. The returned value is a copy: edits made later in the editor don't
// reach it, so tests read those from the session or from project.json.
Project putProject(ProjectStore& store, const std::string& name, bool withLines = false) {
    Project p = ProjectStore::makeProject(orvana::testing::video({.seconds = 1}), store.root(), false, name);
    if (withLines) {
        CaptionLine line;
        line.words = {Word{.text = "Hello", .start = 0.1, .end = 0.4}, Word{.text = "there", .start = 0.4, .end = 0.8}};
        p.lines = {line};
    }
    store.add(p);
    return p;
}

QString idText(const Project& p) { return QString::fromStdString(p.id.text()); }

// Reads in binary so that comparisons are byte for byte. A file that can't be opened gives an
// empty string, not an error, so check that a file exists where that difference matters.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opens the project and waits until its screen is made and its preview ready.
EditorSession* open(Window& w, const Project& p) {
    // The selection comes first because the session asked for next belongs to the project chosen
    // here.
    w.browser.select(idText(p));
    EditorSession* session = w.browser.editor();
    if (!session) return nullptr;
    // Both conditions are polled while the event loop runs, for at most 20 seconds. A timeout
    // gives a null pointer, as does a missing session, so callers check the result with QVERIFY
    // before using it.
    if (!QTest::qWaitFor([&] { return w.editorShown() && session->model()->playback()->ready(); }, 20000)) return nullptr;
    w.settle();
    return session;
}

}  // namespace

// Qt Test runs the private slots as tests, in the order they are declared, apart from the two
// special ones at the top. Every test makes its own Window and fills that window's store itself,
// so no test relies on projects left by another. A failing QVERIFY or QCOMPARE returns from the
// slot at once, and the locals are then destroyed in reverse order.
class EditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { orvana::testing::catchWarnings(); }
    // Qt Test calls this after each test function, so a stray warning is counted against the test
    // that caused it.
    void cleanup() { orvana::testing::expectNoWarnings(); }

    void theLayoutFollowsTheWidthGivenToTheScreen() {
        Window w;
        const Project p = putProject(w.store, "Layout");
        QVERIFY(open(w, p));
        QVERIFY(w.shown("editorScreen"));
        w.screenshot(QStringLiteral("editor-1180x760"));

        // Widths of the detail area, and what the inspector does there.
        struct Case {
            // The expected numbers sit on both sides of the switch: 761 is the narrowest wide
            // layout and 760 is already stacked, where the inspector takes the full width. In the
            // wide layout the inspector gets 44% of the width, 761 * 0.44 = 334.84, but at 1180
            // that would be 519.2 and 430 is expected, so its width has an upper limit.
            int width;
            bool wide;
            double inspector;
        };
        for (const Case c : {Case{761, true, 334.84}, Case{1180, true, 430}, Case{760, false, 760}}) {
            QQuickItem* screen = w.item("editorScreen");
            // Only the window can be resized, while the cases give the width of the editor screen
            // inside it. The window is therefore changed by the difference the screen still needs:
            // with the screen at 900 and 761 wanted, it becomes 139 narrower. This holds as long
            // as the rest of the window keeps its width, which the next check confirms.
            w.resize(w.window->width() + c.width - static_cast<int>(screen->width()), 760);
            QTRY_COMPARE(screen->width(), static_cast<qreal>(c.width));
            QQuickItem* inspector = w.item("inspector");
            QQuickItem* preview = w.item("previewPane");
            QQuickItem* timeline = w.item("timelineArea");
            // Compared with a tolerance because 334.84 comes from a fraction of the width. The
            // message names the case, as the loop would otherwise not tell which width failed.
            QVERIFY2(qAbs(inspector->width() - c.inspector) < 0.01,
                     qPrintable(QStringLiteral("%1: inspector %2").arg(c.width).arg(inspector->width())));
            if (c.wide) {
                // The inspector ends flush with the right edge, and the preview stops 12 short of
                // it.
                QCOMPARE(inspector->x() + inspector->width(), screen->width());
                QCOMPARE(preview->x() + preview->width() + 12, inspector->x());
                // The timeline under both, the screen's full width.
                QCOMPARE(inspector->height() + timeline->height(), screen->height());
                QCOMPARE(timeline->y(), inspector->height());
            } else {
                // Stacked from top to bottom: the preview with 46% of the height, a gap of 4, the
                // timeline, then the inspector. On a screen 700 high the preview is 322 high, so
                // with the preview at the top the timeline starts at 326.
                QVERIFY(qAbs(preview->height() - 0.46 * screen->height()) < 0.01);
                QCOMPARE(timeline->y(), preview->y() + preview->height() + 4);
                QCOMPARE(inspector->y(), timeline->y() + timeline->height());
                QCOMPARE(inspector->x(), 0.0);
            }
            QCOMPARE(timeline->x(), 0.0);
            QCOMPARE(timeline->width(), screen->width());
        }
        w.resize(960, 620);
        w.screenshot(QStringLiteral("editor-960x620"));
    }

    // The line limits in the captions tab and the apps' area on the preview
    // of a vertical video, in the window at both of its usual sizes.
    void theLineLimitsAndTheAppButtonsAreaInTheWindow() {
        Window w;
        const Project p = putProject(w.store, "Vertical", true);
        EditorSession* session = open(w, p);
        QVERIFY(session);
        w.resize(1180, 760);
        QVERIFY(w.shown("charsLimit"));
        QVERIFY(w.shown("maxChars"));
        w.click("charsLimit");
        QTRY_COMPARE(session->model()->captions()->maxChars(), 32);
        w.screenshot(QStringLiteral("line-limits-1180x760"));

        w.click("tab-style");
        QTRY_VERIFY(w.shown("showAppButtons"));
        // Checked before the click, so that the area seen afterwards can only come from the
        // option.
        QVERIFY(!w.shown("appButtonsArea"));
        w.click("showAppButtons");
        QTRY_VERIFY(w.shown("appButtonsArea"));
        w.click("position-bottom");
        // The position is chosen while the apps' area is on, so this is the height the bottom
        // choice gives together with that area.
        QTRY_VERIFY(session->model()->look()->styleY() < 0.78);
        // 0.3 falls inside "Hello", which runs from 0.1 to 0.4, so the screenshot is taken at a
        // moment that has a caption.
        session->model()->playback()->seek(0.3);
        w.settle();
        w.screenshot(QStringLiteral("app-buttons-1180x760"));
        w.resize(960, 620);
        QVERIFY(w.shown("appButtonsArea"));
        w.screenshot(QStringLiteral("app-buttons-960x620"));
    }

    void tabsStartOnCaptionsAndEachProjectGetsItsOwnEditor() {
        Window w;
        const Project a = putProject(w.store, "First");
        const Project b = putProject(w.store, "Second");
        EditorSession* first = open(w, a);
        QVERIFY(first);
        QCOMPARE(w.find("tabs")->property("currentIndex").toInt(), 0);
        QCOMPARE(w.find("tab-captions")->property("text").toString(), QStringLiteral("Captions"));
        // The first project is left on the export tab on purpose: the second one must still open
        // on captions, which shows that the tab belongs to the session and not to the window.
        w.click("tab-export");
        QTRY_COMPARE(first->tab(), QStringLiteral("export"));
        QTRY_VERIFY(w.shown("exportVideo"));

        // An edit made just before switching is on disk at once.
        first->model()->format()->setName(QStringLiteral("First, renamed"));
        // A QPointer turns null when its object is destroyed, so it can be tested after the
        // switch. The plain pointer must not be followed from then on.
        QPointer<EditorSession> gone(first);
        EditorSession* second = open(w, b);
        QVERIFY(second && second != first);
        QCOMPARE(readProjectFile(w.root() / a.id.text() / "project.json").name, std::string("First, renamed"));
        // The old session may need a few turns of the event loop to go, so this waits instead of
        // checking once.
        QTRY_VERIFY(!gone);
        QCOMPARE(second->tab(), QStringLiteral("captions"));
        QTRY_COMPARE(w.find("tabs")->property("currentIndex").toInt(), 0);
        QVERIFY(w.shown("captionsTab"));
    }

    void anExportMakesTheFileAndOffersToSaveIt() {
        Window w;
        const Project p = putProject(w.store, "Holiday");
        EditorSession* session = open(w, p);
        QVERIFY(session);
        session->setTab(QStringLiteral("export"));
        QTRY_VERIFY(w.shown("exportVideo"));
        QVERIFY(w.item("exportVideo")->isEnabled());
        QVERIFY(!w.shown("readyText"));

        // A spy records only what is emitted after it is made, so it has to exist before the
        // click.
        QSignalSpy finished(session->model()->output(), &OutputPart::exportFinished);
        w.click("exportVideo");
        QTRY_VERIFY(w.shown("exportProgress"));
        QVERIFY(!w.shown("exportVideo"));
        QVERIFY(w.text("exportProgressText").startsWith(QStringLiteral("Making the video… ")));
        QVERIFY(finished.wait(120000));
        // The signal's first argument is the path of the finished file. The cancel test below
        // expects an empty string there instead.
        const fs::path made = finished.front().front().toString().toStdString();
        QVERIFY(fs::exists(made));
        QCOMPARE(made.parent_path().parent_path(), w.exportsFolder());  // in a folder of its own

        QTRY_VERIFY(w.shown("readyText"));
        QCOMPARE(w.text("readyText"), QStringLiteral("Your video is ready: ") + QString::fromStdString(made.filename().string()));
        QVERIFY(w.shown("exportVideo"));
        // The save dialog opened by itself, suggesting the export's own name.
        QTRY_VERIFY(w.shown("saveDialog"));
        // The suggested name has no extension, while the suggested file ends in .mp4.
        QCOMPARE(session->exportName(), QString::fromStdString(made.stem().string()));
        QVERIFY(session->suggestedFile().toLocalFile().endsWith(".mp4"));

        orvana::testing::TempDir target;
        const fs::path saved = fs::path(target.path()) / "mine.mp4";
        QSignalSpy ended(session, &EditorSession::saveEnded);
        // Called directly with a target, so the test doesn't have to operate the file dialog. The
        // dialog must close all the same.
        session->saveTo(QUrl::fromLocalFile(QString::fromStdString(saved.string())));
        QTRY_VERIFY(!w.shown("saveDialog"));
        // The size is polled instead of calling wait(), which reports only signals that arrive
        // after it is called. The check before this one runs the event loop and may already have
        // received it.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        QCOMPARE(readAll(saved), readAll(made));
        QTRY_VERIFY(w.shown("saveNote"));
        QCOMPARE(w.text("saveNote"), QStringLiteral("Saved."));

        // "Save to Files" offers it again; a failed write says why.
        w.click("saveToFiles");
        QTRY_VERIFY(w.shown("saveDialog"));
        // The parent folder doesn't exist, so the write can't succeed.
        session->saveTo(QUrl::fromLocalFile(QStringLiteral("/nonexistent/folder/mine.mp4")));
        QTRY_VERIFY(w.shown("exportError"));
        QVERIFY(w.text("exportError").startsWith(QStringLiteral("The file could not be saved: ")));
        w.screenshot(QStringLiteral("export-tab"));
    }

    void cancelRemovesTheProgressAtOnce() {
        Window w;
        // Long enough that the export is still running when Cancel comes.
        Project p = ProjectStore::makeProject(orvana::testing::video({.seconds = 20}), w.store.root(), false, "Long");
        w.store.add(p);
        EditorSession* session = open(w, p);
        QVERIFY(session);
        session->setTab(QStringLiteral("export"));
        QTRY_VERIFY(w.shown("exportVideo"));
        // Watched from the start: the cancelled export may end while the
        // checks below turn the event loop.
        QSignalSpy finished(session->model()->output(), &OutputPart::exportFinished);
        w.click("exportVideo");
        QTRY_VERIFY(w.shown("cancelExport"));
        w.click("cancelExport");
        // No event loop turn in between: the progress is gone at once.
        QVERIFY(!session->model()->output()->exportFraction());
        QTRY_VERIFY(w.shown("exportVideo"));
        QVERIFY(!w.shown("exportProgress"));
        // The signal may have come during the checks above, and wait() would then sit out its 20
        // seconds for a second one and fail. The count is therefore looked at first, and the next
        // line makes sure that the export ended exactly once.
        QVERIFY(finished.size() == 1 || finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        // An empty path marks the export as having made no file. The checks after it make sure
        // that a cancel is reported neither as an error nor as a finished video.
        QCOMPARE(finished.front().front().toString(), QString());
        QVERIFY(!w.shown("exportError"));
        QVERIFY(!w.shown("readyText"));
        // No error text and an empty one count as the same here.
        QVERIFY(session->model()->errorText().value_or("").empty());
    }

    void undoAndRedoFollowTheEditMenuAndItsKeys() {
        Window w;
        const Project p = putProject(w.store, "Undo", true);
        EditorSession* session = open(w, p);
        QVERIFY(session);
        EditorModel* m = session->model();
        QObject* undo = w.find("undoAction");
        QObject* redo = w.find("redoAction");
        QVERIFY(undo && redo);
        QCOMPARE(undo->property("enabled").toBool(), false);
        QCOMPARE(undo->property("text").toString(), QStringLiteral("Undo"));

        // This removes the project's only caption, so the number of lines tells the states apart:
        // 0 with the deletion in place, 1 with it undone.
        m->captions()->deleteLine(0);
        QCOMPARE(undo->property("enabled").toBool(), true);
        QCOMPARE(undo->property("text").toString(), QStringLiteral("Undo Delete Caption"));
        QCOMPARE(redo->property("enabled").toBool(), false);

        struct Key {
            Qt::KeyboardModifiers modifiers;
            Qt::Key key;
            bool linesBack;
        };
        // Undo, redo with Ctrl+Shift+Z, undo, redo with Ctrl+Y: the line count goes 1, 0, 1, 0.
        // Both redo keys are covered, and the sequence ends with the deletion in place, which the
        // text field part below depends on.
        for (Key k : {Key{Qt::ControlModifier, Qt::Key_Z, true}, Key{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, false},
                      Key{Qt::ControlModifier, Qt::Key_Z, true}, Key{Qt::ControlModifier, Qt::Key_Y, false}}) {
            w.key(k.key, k.modifiers);
            QCOMPARE(m->project().lines.size(), k.linesBack ? 1u : 0u);
        }
        QCOMPARE(redo->property("text").toString(), QStringLiteral("Redo"));

        // In a text field the keys undo the field's typing, not the last step.
        session->setTab(QStringLiteral("format"));
        QTRY_VERIFY(w.shown("name"));
        w.click("name");
        // Without the focus the letters would not reach the field, and Ctrl+Z would go to the
        // project's undo.
        QTRY_VERIFY(w.item("name")->hasActiveFocus());
        // End puts the cursor behind the name, so x and y are appended and "Undo" becomes
        // "Undoxy".
        QTest::keyClick(w.window, Qt::Key_End);
        QTest::keyClick(w.window, Qt::Key_X);
        QTest::keyClick(w.window, Qt::Key_Y);
        QCOMPARE(m->project().name, std::string("Undoxy"));
        // One Ctrl+Z takes back both letters. Had the key reached the project's undo instead, the
        // deleted caption would be back and the count below would be 1.
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m->project().lines.size(), 0u);  // the deletion stays
        QCOMPARE(m->project().name, std::string("Undo"));
        // Typing and taking it back within a second leave no step behind.
        QCOMPARE(undo->property("text").toString(), QStringLiteral("Undo Delete Caption"));
    }

    // What users met: `orvana-cli transcribe PROJECT --words 2` while the
    // project is open, then another project chosen. The window shows the
    // command's captions and leaving (without an edit) writes nothing.
    void aCommandLineJobOnTheOpenProjectShowsAndStays() {
        orvana::testing::TempDir cache;
        // Set before the window is made, so that the variable is in place for everything the
        // window starts. The cache folder is declared earlier still and therefore outlives both.
        orvana::testing::ScopedEnv env("XDG_CACHE_HOME", cache.path());
        Window w;
        Project p = ProjectStore::makeProject(
            orvana::testing::speechVideo({orvana::testing::librivoxRecordings()[1]}), w.root(), false, "Talk");
        w.store.add(p);
        const Project other = putProject(w.store, "Other");
        EditorSession* session = open(w, p);
        QVERIFY(session);
        // The starting value differs from the 2 given to the command, so the change seen later
        // must come from the command.
        QCOMPARE(session->model()->captions()->maxWords(), 4);
        const fs::path folder = w.root() / p.id.text();
        const auto r = orvana::testing::run({ORVANA_CLI, "transcribe", folder.string(), "--words", "2"});
        QVERIFY2(r.status == 0, r.err.c_str());
        // The command has ended by now and its result is in the project's file. The open window
        // has to pick it up from there, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(session->model()->captions()->maxWords(), 2, 10000);
        const Project written = readProjectFile(folder / "project.json");
        QVERIFY(!written.lines.empty());
        QCOMPARE(session->model()->project().lines, written.lines);

        // Anything still waiting to be saved must be written before the file's text is taken. A
        // late save would otherwise change the file and look like a write caused by leaving.
        QTRY_VERIFY_WITH_TIMEOUT(!session->model()->hasUnsavedEdits(), 10000);
        const std::string text = readAll(folder / "project.json");
        // Selects without the open() helper, since only the file left behind matters here and not
        // the other project's preview.
        w.browser.select(idText(other));
        QCOMPARE(w.browser.selection(), idText(other));
        QCOMPARE(readAll(folder / "project.json"), text);
    }

    // A disk that fills while a project is open: the editor says so above
    // its tabs with a Retry beside it, and choosing another project or
    // closing the window asks before the edits are dropped.
    void aSaveThatFailsIsShownWithRetryAndLeavingAsksFirst() {
        Window w;
        // Mounted over the store's root with 8 << 20 bytes, which is 8 MiB. It has to come after
        // the window, which supplies the root, and before the projects are added, so that they lie
        // on the small disk.
        orvana::testing::TinyDisk disk(w.root(), std::size_t{8} << 20);
        // Not every machine lets a test mount a file system, so the test is reported as skipped
        // there and not as failed.
        if (!disk.mounted()) QSKIP("cannot mount a tmpfs here");
        const Project p = putProject(w.store, "Full");
        const Project other = putProject(w.store, "Other");
        const fs::path file = w.root() / p.id.text() / "project.json";
        EditorSession* session = open(w, p);
        QVERIFY(session);
        EditorModel* m = session->model();
        // The language chosen on opening is saved before the disk fills.
        QTRY_VERIFY_WITH_TIMEOUT(!m->captions()->languageValues().empty() && !m->hasUnsavedEdits(), 20000);
        QVERIFY(!w.shown("saveProblemBar"));

        disk.fill();
        QSignalSpy failed(m, &EditorModel::saveFailed);
        m->format()->setName("Edited");
        QVERIFY(failed.wait(20000));
        QTRY_VERIFY(w.shown("saveProblem"));
        QCOMPARE(w.text("saveProblem"), QStringLiteral("Orvana can't save this project: the disk is full"));
        QVERIFY(w.item("retrySave")->isEnabled());
        // The disk is still full, so this retry has to fail too: the count goes from 1 to 2 and
        // the message stays.
        w.click("retrySave");
        // The retry may fail while the click is still being handled.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 20000);
        QVERIFY(w.shown("saveProblem"));

        // Choosing another project asks first; Cancel stays.
        w.click("project-Other");
        QTRY_VERIFY(w.shown("leaveDialog"));
        // The selection must not move while the question is open, and the list has to keep the
        // current project highlighted as well.
        QCOMPARE(w.browser.selection(), idText(p));
        QVERIFY(w.item("project-Full")->property("highlighted").toBool());
        w.click("stayHere");
        QTRY_VERIFY(!w.shown("leaveDialog"));
        // The same session, not a new one for the same project, so the unsaved edit is still in
        // it.
        QCOMPARE(w.browser.editor(), session);
        // So does closing the window.
        w.window->close();
        QTRY_VERIFY(w.shown("leaveDialog"));
        // The close request is held back until the question is answered.
        QVERIFY(w.window->isVisible());
        w.click("stayHere");
        QTRY_VERIFY(!w.shown("leaveDialog"));

        // With room again, Retry saves and the message goes.
        disk.free();
        w.click("retrySave");
        QTRY_VERIFY(!w.shown("saveProblemBar"));
        QCOMPARE(readProjectFile(file).name, std::string("Edited"));

        // Leaving anyway drops what could not be saved, after asking.
        disk.fill();
        m->format()->setName("Dropped");
        // Waits for a new failure, so that the model is known to hold an edit it could not save
        // before the project is left.
        QVERIFY(failed.wait(20000));
        w.click("project-Other");
        QTRY_VERIFY(w.shown("leaveDialog"));
        w.click("leaveAnyway");
        QTRY_COMPARE(w.browser.selection(), idText(other));
        // The file still has the name from the last successful save: "Dropped" never reached it,
        // and the failed write did not damage what was there.
        QCOMPARE(readProjectFile(file).name, std::string("Edited"));
    }

    void subtitleButtonsNeedLinesAndSaveTheText() {
        Window w;
        const Project bare = putProject(w.store, "Bare");
        const Project spoken = putProject(w.store, "Spoken", true);
        // The order matters: the project with captions comes last and stays open, and the rest of
        // the test works on its session.
        for (const auto& [project, enabled] : {std::pair{bare, false}, std::pair{spoken, true}}) {
            EditorSession* session = open(w, project);
            QVERIFY(session);
            session->setTab(QStringLiteral("export"));
            QTRY_VERIFY(w.shown("saveSRT"));
            for (const char* button : {"saveSRT", "saveVTT", "saveASS"}) QCOMPARE(w.item(button)->isEnabled(), enabled);
        }
        EditorSession* session = w.browser.editor();
        // The ASS script is laid out on the 1080p export canvas of the 4:3
        // source, whatever the quality, in the font the video is drawn with.
        session->model()->format()->setAspect(QStringLiteral("original"));
        session->model()->output()->setQuality(QStringLiteral("uhd"));
        // A reference to the session's own project, so it includes the aspect just set. The copy
        // in spoken does not, but its captions and trim are unchanged and serve for SRT and VTT.
        const Project& shown = session->model()->project();
        FontLibrary fonts;
        const struct {
            QString ext;
            const char* button;
            std::string text;
        } files[] = {
            {"srt", "saveSRT", SubtitleWriter::srt(spoken.lines, spoken.trimStart, spoken.trimEnd)},
            {"vtt", "saveVTT", SubtitleWriter::vtt(spoken.lines, spoken.trimStart, spoken.trimEnd)},
            {"ass", "saveASS", SubtitleWriter::ass(shown, Size{1440, 1080}, assFont(fonts, shown.style.font))},
        };
        for (const auto& file : files) {
            w.click(file.button);
            QTRY_VERIFY(w.shown("saveDialog"));
            QCOMPARE(session->exportName(), QString::fromStdString(spoken.fileStem()));
            QVERIFY(session->suggestedFile().toLocalFile().endsWith("." + file.ext));
            // Exactly one filter is offered, so the dialog can't suggest a different format from
            // the button's.
            QCOMPARE(session->nameFilters().size(), 1);
            QVERIFY(session->nameFilters().front().endsWith("(*." + file.ext + ")"));
            orvana::testing::TempDir target;
            const fs::path saved = fs::path(target.path()) / ("out." + file.ext.toStdString());
            // Made anew for each format, so wait() below can only be answered by this round's
            // save.
            QSignalSpy ended(session, &EditorSession::saveEnded);
            session->saveTo(QUrl::fromLocalFile(QString::fromStdString(saved.string())));
            QVERIFY(ended.wait(20000));
            QCOMPARE(readAll(saved), file.text);
            QTRY_COMPARE(w.text("saveNote"), QStringLiteral("Saved."));
        }
    }

    void theSrtSpeakerOptionShowsWithSpeakersAndIsRemembered() {
        // Two lines, "Hi" by Anna and "Hello" by Speaker 2.
        auto putTalk = [](ProjectStore& store) {
            Project p = ProjectStore::makeProject(orvana::testing::video({.seconds = 1}), store.root(), false, "Talk");
            CaptionLine first, second;
            first.words = {Word{.text = "Hi", .start = 0.1, .end = 0.3}};
            // The speaker is an index into the project's list of speakers: 0 is renamed to Anna
            // below, and 1 keeps its default name.
            first.speaker = 0;
            second.words = {Word{.text = "Hello", .start = 0.5, .end = 0.8}};
            second.speaker = 1;
            p.lines = {first, second};
            p.speakers = Speakers::defaults(2);
            p.speakers[0].name = "Anna";
            store.add(p);
            return p;
        };
        {
            // This window lives in a block of its own, so it is destroyed before the next one is
            // made. The option can then only come back from the stored settings.
            Window w;
            const Project bare = putProject(w.store, "Alone", true);
            const Project talk = putTalk(w.store);
            EditorSession* session = open(w, bare);
            QVERIFY(session);
            session->setTab(QStringLiteral("export"));
            QTRY_VERIFY(w.shown("saveSRT"));
            // This project has a caption but no speakers, so the option is hidden because of the
            // missing speakers and not for lack of text.
            QVERIFY(!w.shown("srtSpeakerLabels"));

            session = open(w, talk);
            QVERIFY(session);
            session->setTab(QStringLiteral("export"));
            QTRY_VERIFY(w.shown("srtSpeakerLabels"));
            // Expects the stored setting to be off at the start, which is one reason the test
            // turns it off again at its end.
            QVERIFY(!w.item("srtSpeakerLabels")->property("checked").toBool());
            OutputPart* output = session->model()->output();
            QCOMPARE(output->subtitleSRT().toStdString(), SubtitleWriter::srt(talk.lines, talk.trimStart, talk.trimEnd));
            QSignalSpy changed(output, &OutputPart::subtitlesChanged);
            w.click("srtSpeakerLabels");
            // Checked without waiting: the signal has to be sent while the click is handled, so
            // that the text read next is already the new one.
            QVERIFY(changed.count() > 0);
            // The label is the speaker's name in capitals, so Anna's line reads "ANNA: Hi".
            QVERIFY(output->subtitleSRT().contains(QStringLiteral("ANNA: Hi")));
            QCOMPARE(output->subtitleSRT().toStdString(),
                     SubtitleWriter::srt(talk.lines, talk.trimStart, talk.trimEnd, talk.speakers, true));
            // A newly made AppSettings is read, which shows that the choice went into the settings
            // and not just into the open window.
            QVERIFY(AppSettings().srtSpeakerLabels());
            QTRY_VERIFY(w.item("srtSpeakerLabels")->property("checked").toBool());
        }
        // Remembered for the next window, and turned off again from there.
        Window w;
        EditorSession* session = open(w, putTalk(w.store));
        QVERIFY(session);
        session->setTab(QStringLiteral("export"));
        QTRY_VERIFY(w.shown("srtSpeakerLabels"));
        QVERIFY(w.item("srtSpeakerLabels")->property("checked").toBool());
        w.screenshot(QStringLiteral("export-speakers"));
        w.click("srtSpeakerLabels");
        // Checks that turning it off is stored too, which also leaves the setting as the test
        // found it.
        QVERIFY(!AppSettings().srtSpeakerLabels());
    }
};

// Returns the result of qExec, which is 0 when all tests pass and otherwise tells of failures, so
// the caller can use it for the exit status. The arguments go to Qt Test, which accepts the names
// of single tests to run.
int runEditorTests(int argc, char** argv) {
    EditorTest editor;
    return QTest::qExec(&editor, argc, argv);
}

#include "editor_test.moc"
