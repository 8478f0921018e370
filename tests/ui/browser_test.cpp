// The main window on a temporary library: the start screen, importing,
// the failed-import alert, deleting, the chooser, the settings sheet, the
// menus, the window's sizes, and keeping the list in step with the disk.
#include "editor/app_settings.h"
#include "editor/export_folder.h"
#include "editor/preview_media_queue.h"
#include "fixtures/videos.h"
#include "model/error.h"
#include "speech/voice_profile.h"
#include "support/env.h"
#include "support/process.h"
#include "ui/importer.h"
#include "ui/support.h"
#include "window.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <csignal>
#include <fstream>

using namespace orvana;
using orvana::testing::BadFile;
using orvana::testing::Window;
namespace fs = std::filesystem;

namespace {

// fromLocalFile takes the path as plain text and escapes what a URL would read as syntax, so a
// temporary folder with a # or % in its name still points at the right file.
QUrl fileUrl(const fs::path& p) { return QUrl::fromLocalFile(QString::fromStdString(p.string())); }

// Counts what is on disk, where store.projects() counts what the window knows; tests check both,
// since a failed or cancelled import could leave a folder behind that the list never shows. It
// looks only directly under root, and throws if root does not exist.
std::size_t projectFolders(const fs::path& root) {
    std::size_t n = 0;
    // is_directory() adds 1 or 0, so loose files in the library are not counted.
    for (const auto& e : fs::directory_iterator(root)) n += e.is_directory();
    return n;
}

// A project made by another program (or an earlier run) in the library.
Project putProject(ProjectStore& store, const std::string& name) {
    // makeProject writes the project's folder under the library; add then tells this window's
    // store of it directly, so a test need not wait until the change on disk is noticed.
    Project p = ProjectStore::makeProject(orvana::testing::video(), store.root(), false, name);
    store.add(p);
    return p;
}

}  // namespace

// Each test opens its own Window, so no project carries over from one to the next. The
// application's settings do carry over: they are read back by every new AppSettings, and the tests
// run in the order declared. A test that changes a setting can therefore break a later one that
// expects the default.
class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { orvana::testing::catchWarnings(); }
    // Qt Test calls this after every test function and every data row, also after one that failed,
    // so a warning is charged to the test that caused it.
    void cleanup() { orvana::testing::expectNoWarnings(); }

    void startsOnTheStartScreenWithAnEmptyList() {
        Window w;
        QVERIFY(w.window);
        QCOMPARE(w.window->title(), QStringLiteral("Orvana"));
        QCOMPARE(w.window->size(), QSize(1180, 760));
        QCOMPARE(w.window->minimumSize(), QSize(960, 620));
        QVERIFY(w.shown("emptyStart"));
        QVERIFY(w.shown("chooseVideo"));
        QCOMPARE(w.text("chooseVideo"), QStringLiteral("Choose a video…"));
        QCOMPARE(w.text("dropHint"), QStringLiteral("or drop a video file here"));
        QVERIFY(!w.shown("copying"));
        QVERIFY(w.shown("emptyList"));
        QCOMPARE(w.text("emptyList"), QStringLiteral("Your projects appear here."));
        w.settle();
        w.screenshot(QStringLiteral("start-1180x760"));
        // Exactly the minimum size checked above, so the second picture shows the tightest layout
        // a user can reach.
        w.resize(960, 620);
        w.screenshot(QStringLiteral("start-960x620"));
    }

    void menusHoldTheirCommands() {
        Window w;
        struct Menu {
            const char* name;
            // The count catches a command added or lost that the named actions below would not
            // show: the file menu has 3 entries but only 2 are checked by name.
            int count;  // items, separators included
            std::vector<std::pair<const char*, const char*>> actions;
        };
        for (const Menu& menu : {Menu{"fileMenu", 3, {{"newProjectAction", "New Project from a Video…"},
                                                       {"quitAction", "Quit"}}},
                                 Menu{"helpMenu", 1, {{"requestFeatureAction", "Request a feature"}}}}) {
            QObject* m = w.find(menu.name);
            QVERIFY(m);
            QCOMPARE(m->property("count").toInt(), menu.count);
            // The table holds plain UTF-8 bytes and the ellipsis is not ASCII, hence fromUtf8.
            for (auto [action, text] : menu.actions)
                QCOMPARE(w.find(action)->property("text").toString(), QString::fromUtf8(text));
        }
    }

    // Ctrl+Q closes the window, and with its only window closed the program
    // ends (what is left to do then is the browser's destruction, below).
    void ctrlQClosesTheWindow() {
        Window w;
        // Without this a window that never opened would pass the check after the key press.
        QVERIFY(w.window->isVisible());
        w.key(Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!w.window->isVisible());
    }

    // The program ends while a big video is being copied in: the copy stops
    // and the half-made project folder goes, instead of the program waiting
    // for the copy to end and leaving a project the user gave up on.
    void anImportUnderWayStopsWhenTheProgramEnds() {
        // The source lies outside the library so that projectFolders sees only what the import
        // makes.
        orvana::testing::TempDir library, source;
        // A real video followed by 2 GB of holes, which the copy reads and writes as zeros.
        const fs::path video = fs::path(source.path()) / "long.mp4";
        // A copy, because the next line changes the file's length and the fixture is used by other
        // tests.
        fs::copy_file(orvana::testing::video(), video);
        // The shift is done in uintmax_t because 2 << 30 is 2147483648, one more than a 32-bit int
        // can hold. The size makes the copy last long enough to be caught half way.
        fs::resize_file(video, std::uintmax_t{2} << 30);
        // Held by pointer so that the test can destroy it in the middle of the copy, as the end of
        // the program does.
        auto importer = std::make_unique<Importer>();
        bool reported = false;
        importer->start(video, library.path(), [&](const Importer::Result&) { reported = true; });
        QTRY_VERIFY_WITH_TIMEOUT(projectFolders(library.path()) == 1, 20000);  // copying
        // The destructor has to stop the copy and remove the folder before it returns: the next
        // line counts folders at once, without waiting.
        importer.reset();
        QCOMPARE(projectFolders(library.path()), std::size_t{0});
        // Delivers whatever the copy had already queued for this thread. A result that arrives now
        // would set reported, and in the program it would reach a receiver that is being torn
        // down.
        QCoreApplication::processEvents();
        QVERIFY(!reported);
    }

    void importingAVideoListsAndOpensIt() {
        Window w;
        // The spy is connected before the import starts, so the signal cannot be missed however
        // quickly the copy ends.
        QSignalSpy finished(&w.browser, &Browser::importFinished);
        // Three seconds, not the fixture's usual two, so that the length 0:03 in the row can only
        // come from this video.
        w.browser.importVideo(fileUrl(orvana::testing::video({.seconds = 3})));
        // Checked with no wait in between: copying() must already be true when importVideo
        // returns, which is what swaps the button for the progress display.
        QVERIFY(w.browser.copying());
        QVERIFY(w.shown("copying"));
        QVERIFY(!w.shown("chooseVideo"));
        QVERIFY(finished.wait(20000));
        // The signal's first argument says whether the import succeeded.
        QCOMPARE(finished.front().front().toBool(), true);
        QVERIFY(!w.browser.copying());

        QCOMPARE(w.store.projects().size(), std::size_t{1});
        const Project& p = w.store.projects().front();
        QCOMPARE(w.browser.selection(), QString::fromStdString(p.id.text()));
        // Rows are found by the project's name, not its id, so projects shown together in a test
        // need different names.
        const QString row = "project-" + QString::fromStdString(p.name);
        QTRY_VERIFY(w.shown(row));
        QCOMPARE(w.item(row)->property("highlighted").toBool(), true);
        QCOMPARE(w.item(row)->findChild<QObject*>("length")->property("text").toString(), QStringLiteral("0:03"));
        QCOMPARE(w.item(row)->findChild<QObject*>("lineCount")->property("text").toString(), QStringLiteral("0"));
        QVERIFY(!w.shown("emptyList"));
        // The folder is named after the project's id, and the copy is called video.mp4 whatever
        // the source was called.
        QVERIFY(fs::exists(w.root() / p.id.text() / "video.mp4"));
    }

    // A big video's copy shows how far it is, and Cancel ends it: no
    // project, no alert, the start screen as it was.
    void aCopyShowsItsPercentAndCancelEndsIt() {
        orvana::testing::TempDir source;
        const fs::path video = fs::path(source.path()) / "long.mp4";
        fs::copy_file(orvana::testing::video(), video);
        fs::resize_file(video, std::uintmax_t{2} << 30);  // holes, copied as zeros
        Window w;
        QSignalSpy finished(&w.browser, &Browser::importFinished);
        w.browser.importVideo(fileUrl(video));
        // Waits for real progress, so that Cancel is pressed during the copy and not before its
        // first bytes. The check after it makes sure the copy has not ended by itself.
        QTRY_VERIFY_WITH_TIMEOUT(w.browser.copyProgress() > 0, 20000);
        QVERIFY(finished.isEmpty());
        QVERIFY(w.shown("copyProgress"));
        // Only the words around the number are compared, as the percentage depends on how far the
        // copy has come.
        QVERIFY2(w.text("copyProgress").startsWith("Copying the video… ") && w.text("copyProgress").contains(" %"),
                 qPrintable(w.text("copyProgress")));
        w.click("cancelCopy");
        QVERIFY(finished.wait(20000));
        // A cancelled import also ends with importFinished(false). What sets it apart from a
        // failed one is the empty error text checked below.
        QCOMPARE(finished.front().front().toBool(), false);
        QVERIFY(!w.browser.copying());
        QVERIFY(w.browser.errorText().isEmpty());
        QTRY_VERIFY(w.shown("chooseVideo"));
        QCOMPARE(projectFolders(w.root()), std::size_t{0});
        QVERIFY(w.store.projects().empty());
        // Cancel may remove only the half-made copy, never the user's own video.
        QVERIFY(fs::exists(video));
    }

    void aFailedImportShowsTheAlertAndLeavesNothing_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // Taken from the error itself, so the test checks that the alert passes the message on and
        // does not repeat its wording.
        const QString notAVideo = QString::fromStdString(CaptionError::notAVideo().message());
        QTest::newRow("garbage") << QString::fromStdString(orvana::testing::badFile(BadFile::garbage).string()) << notAVideo;
        QTest::newRow("picture") << QString::fromStdString(orvana::testing::badFile(BadFile::png).string()) << notAVideo;
        QTest::newRow("sound only") << QString::fromStdString(orvana::testing::badFile(BadFile::soundOnly).string()) << notAVideo;
        // Only the start of the message is given, because the reason that follows the colon comes
        // from the system; the test compares with startsWith for this.
        QTest::newRow("missing") << QStringLiteral("/nonexistent/holiday.mp4")
                                 << QStringLiteral("The video could not be copied into the app: ");
    }

    void aFailedImportShowsTheAlertAndLeavesNothing() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        Window w;
        QSignalSpy finished(&w.browser, &Browser::importFinished);
        w.browser.importVideo(QUrl::fromLocalFile(file));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().toBool(), false);
        // The alert may open a moment after the signal, hence the retrying check.
        QTRY_VERIFY(w.shown("errorAlert"));
        QCOMPARE(w.find("errorAlert")->property("title").toString(), QStringLiteral("Something went wrong"));
        QVERIFY2(w.text("errorMessage").startsWith(message), qPrintable(w.text("errorMessage")));
        // Behind the alert the start screen has its buttons again.
        QVERIFY(!w.browser.copying());
        QVERIFY(w.shown("chooseVideo"));
        QCOMPARE(projectFolders(w.root()), std::size_t{0});
        QVERIFY(w.store.projects().empty());

        w.click("errorOK");
        QTRY_VERIFY(!w.shown("errorAlert"));
        // OK must clear the text in the browser too, not only hide the dialog that shows it.
        QVERIFY(w.browser.errorText().isEmpty());
    }

    void aDropImportsTheFirstFileOnly() {
        Window w;
        QSignalSpy finished(&w.browser, &Browser::importFinished);
        // An empty drop is refused by the return value and must not start a copy.
        QVERIFY(!w.browser.drop({}));
        QVERIFY(!w.browser.copying());
        const QUrl a = fileUrl(orvana::testing::video());
        const QUrl b = fileUrl(orvana::testing::video({.seconds = 1}));
        // The first video lasts 2 seconds and the others 1, so the duration of 2.0 checked at the
        // end proves which of the three was imported.
        QVERIFY(w.browser.drop({a, b, b}));
        QVERIFY(finished.wait(20000));
        QTest::qWait(200);  // a second import, if one had started, would end meanwhile
        QCOMPARE(finished.size(), 1);
        QCOMPARE(w.store.projects().size(), std::size_t{1});
        QCOMPARE(w.store.projects().front().duration, 2.0);
    }

    void deletingAsksFirstAndClosesTheOpenProject() {
        Window w;
        const Project kept = putProject(w.store, "Kept");
        const Project gone = putProject(w.store, "Gone");
        // The project to be deleted is the open one, so the test also covers closing its editor;
        // Kept must survive it.
        w.browser.select(QString::fromStdString(gone.id.text()));
        QTRY_VERIFY(w.shown("project-Gone"));

        // Cancel leaves everything as it was.
        w.click("project-Gone", Qt::RightButton);
        QTRY_VERIFY(w.shown("deleteProject"));
        QCOMPARE(w.text("deleteProject"), QStringLiteral("Delete…"));
        w.click("deleteProject");
        QTRY_VERIFY(w.shown("deleteDialog"));
        QCOMPARE(w.find("deleteDialog")->property("title").toString(), QStringLiteral("Delete this project?"));
        w.click("cancelDelete");
        QTRY_VERIFY(!w.shown("deleteDialog"));
        // confirmDelete() holds the project waiting for an answer. Left set after a cancel, it
        // would still name a project nobody wants deleted.
        QVERIFY(w.browser.confirmDelete().isEmpty());
        QCOMPARE(w.store.projects().size(), std::size_t{2});

        // Escape is a cancel as well.
        w.click("project-Gone", Qt::RightButton);
        QTRY_VERIFY(w.shown("deleteProject"));
        w.click("deleteProject");
        QTRY_VERIFY(w.shown("deleteDialog"));
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.shown("deleteDialog"));
        QCOMPARE(w.store.projects().size(), std::size_t{2});

        // Delete removes the open project and returns to the start screen.
        w.click("project-Gone", Qt::RightButton);
        QTRY_VERIFY(w.shown("deleteProject"));
        w.click("deleteProject");
        QTRY_VERIFY(w.shown("confirmDelete"));
        w.click("confirmDelete");
        QTRY_VERIFY(!w.shown("deleteDialog"));
        QCOMPARE(w.store.projects().size(), std::size_t{1});
        // The folder must go from the disk as well, or the project would be found again in the
        // library.
        QVERIFY(!fs::exists(w.root() / gone.id.text()));
        QVERIFY(w.browser.selection().isEmpty());
        QTRY_VERIFY(w.shown("emptyStart"));
        // The row's object has to be gone, not merely hidden, so this uses find and not shown.
        QTRY_VERIFY(!w.find("project-Gone"));

        // Deleting another project keeps the open one.
        const Project other = putProject(w.store, "Other");
        w.browser.select(QString::fromStdString(kept.id.text()));
        // Asked for directly, without the row's menu, so that Kept stays selected while Other is
        // the one deleted.
        w.browser.requestDelete(QString::fromStdString(other.id.text()));
        QTRY_VERIFY(w.shown("confirmDelete"));
        w.click("confirmDelete");
        QTRY_VERIFY(!w.shown("deleteDialog"));
        QCOMPARE(w.browser.selection(), QString::fromStdString(kept.id.text()));
        QCOMPARE(w.store.projects().size(), std::size_t{1});
    }

    void ctrlNOpensTheChooserFromEitherScreen() {
        Window w;
        const Project p = putProject(w.store, "Open");
        // The empty selection is the start screen; the project's id is the editor, which the next
        // check waits for before the key is pressed.
        for (const QString& selection : {QString(), QString::fromStdString(p.id.text())}) {
            w.browser.select(selection);
            QTRY_VERIFY(selection.isEmpty() || w.editorShown());
            w.settle();
            QVERIFY(!w.shown("videoChooser"));
            w.key(Qt::Key_N, Qt::ControlModifier);
            QTRY_VERIFY(w.browser.pickFile());
            QTRY_VERIFY(w.shown("videoChooser"));
            QMetaObject::invokeMethod(w.find("videoChooser"), "reject");
            // pickFile() must return to false when the dialog is dismissed. It is the state that
            // opens the chooser, so the next round can only ask again from false.
            QTRY_VERIFY(!w.browser.pickFile());
            QVERIFY(!w.shown("videoChooser"));
        }
        // The start screen's button and the toolbar's open it too.
        w.browser.select({});
        for (const char* button : {"chooseVideo", "newProject"}) {
            w.settle();
            w.click(button);
            QTRY_VERIFY(w.shown("videoChooser"));
            QMetaObject::invokeMethod(w.find("videoChooser"), "reject");
            QTRY_VERIFY(!w.browser.pickFile());
        }
        const QStringList filters = w.find("videoChooser")->property("nameFilters").toStringList();
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters[0].contains("*.mp4") && filters[0].contains("*.mov") && filters[0].contains("*.mkv"));
        QCOMPARE(filters[1], QStringLiteral("All files (*)"));
    }

    void theSettingsSheetShowsTheAddressAndClosesWithDoneOrEscape() {
        Window w;
        // Both rounds use the same window, so the second also shows that the sheet opens again
        // after Done closed it.
        for (bool escape : {false, true}) {
            w.click("settings");
            QTRY_VERIFY(w.shown("settingsSheet"));
            QCOMPARE(w.find("settingsSheet")->property("width").toInt(), 440);
            QCOMPARE(w.find("settingsSheet")->property("height").toInt(), 600);
            QVERIFY(w.text("privacyText").endsWith("Support: " + Support::address()));
            if (!escape) w.screenshot(QStringLiteral("settings"));
            if (escape)
                w.key(Qt::Key_Escape);
            else
                w.click("settingsDone");
            QTRY_VERIFY(!w.shown("settingsSheet"));
            // The browser's own flag has to follow whichever way the sheet was closed, since the
            // sheet is opened through it.
            QVERIFY(!w.browser.showSettings());
        }
    }

    // Settings shows what the cache holds against its budget; Clear empties
    // it, and the budget chosen is kept.
    void theSettingsSheetShowsTheCacheAndClearsIt() {
        orvana::testing::TempDir cache;
        // Works on a temporary folder, so that Clear cannot touch the cache of whoever runs the
        // tests. Declared before the window, it is destroyed after it, and the sheet never holds a
        // pointer to a queue that is gone.
        PreviewMediaQueue queue{fs::path(cache.path()) / "Preview", {}, nullptr, fs::path(cache.path())};
        // The path is asked of PreviewMedia, so the file lies where the queue looks for its copies
        // and is counted and cleared like one of them.
        const fs::path copy = PreviewMedia::file(PreviewMedia::folder(queue.root(), Uuid::random().text()));
        fs::create_directories(copy.parent_path());
        // 3 << 20 is 3145728 bytes, which the sheet shows as 3 MB.
        std::ofstream(copy, std::ios::binary) << std::string(std::size_t{3} << 20, 'x');
        Window w;
        // Replaced before the sheet opens, so the first size it shows is already that of the
        // temporary cache.
        w.find("settingsSheet")->setProperty("cache", QVariant::fromValue(&queue));
        w.click("settings");
        QTRY_VERIFY(w.shown("cacheSize"));
        QVERIFY2(w.text("cacheSize").startsWith("Preview copies and other files Orvana can make again: 3 MB of "),
                 qPrintable(w.text("cacheSize")));
        // Below the fold of the sheet: reached with the keyboard.
        w.item("clearCache")->forceActiveFocus(Qt::TabFocusReason);
        w.key(Qt::Key_Space);
        QTRY_VERIFY2(w.text("cacheSize").startsWith("Preview copies and other files Orvana can make again: 0 MB of "),
                     qPrintable(w.text("cacheSize")));
        // The copy's whole folder goes, not just the file in it.
        QVERIFY(!fs::exists(copy.parent_path()));

        QCOMPARE(w.find("cacheBudgetSetting")->property("currentText").toString(), QStringLiteral("Automatic"));
        w.item("cacheBudgetSetting")->forceActiveFocus(Qt::TabFocusReason);
        w.key(Qt::Key_Down);
        // One step down from Automatic is 5 GB, stored as the number 5. A fresh AppSettings is
        // asked, so the value must have reached the settings and not only the box.
        QTRY_COMPARE(AppSettings().cacheBudget(), 5);
        QCOMPARE(w.find("cacheBudgetSetting")->property("currentText").toString(), QStringLiteral("5 GB"));
        // The budget outlives this window and would otherwise stay at 5 GB for later tests.
        AppSettings().setCacheBudget(0);
        w.click("settingsDone");
        QTRY_VERIFY(!w.shown("settingsSheet"));
    }

    void theSettingsSheetSaysWhenSpellingIsOff() {
        Window w;
        w.click("settings");
        QTRY_VERIFY(w.shown("settingsSheet"));
        QVERIFY2(!w.shown("spellingNote"), "hunspell-en-us is installed");
        // Setting the language on the sheet stands in for a system in German. The test needs the
        // English dictionary installed and the German one absent on the machine that runs it.
        w.find("settingsSheet")->setProperty("spellingLanguage", QStringLiteral("de-DE"));
        QTRY_VERIFY(w.shown("spellingNote"));
        QCOMPARE(w.text("spellingNote"),
                 QStringLiteral("Spelling is off: no Hunspell dictionary for German (Germany) is installed."));
        w.click("settingsDone");
        QTRY_VERIFY(!w.shown("settingsSheet"));
    }

    void aWordAddedToTheUsersWordsComesOnceAndIsToldOfEverywhere() {
        AppSettings settings;
        settings.setVocabulary(QStringLiteral("Dashwood"));
        // Connected after the first word was set, so that change is not counted and one signal is
        // left to expect.
        QSignalSpy told(&AppSettings::changes(), &AppSettings::vocabularyChanged);
        settings.addWord(QStringLiteral("Quillane"));
        // Differs from a word already there only in its capital letter, so it is neither added nor
        // announced: the list keeps two lines and the count stays at 1.
        settings.addWord(QStringLiteral("dashwood"));
        QCOMPARE(AppSettings().vocabulary(), QStringLiteral("Dashwood\nQuillane"));
        QCOMPARE(told.count(), 1);
        // Empties the list again, because the test of the typed words below expects to start with
        // none.
        settings.setVocabulary({});
    }

    void theSettingsSheetTurnsDigitsOffForGoodAndOnAgain() {
        QVERIFY(AppSettings::textRules().digits);
        // The first window finds the switch on and turns it off; the second finds it off and turns
        // it on. The test thus leaves the default behind for those after it.
        for (bool before : {true, false}) {
            // A new window each time: the choice is read back from the settings file.
            Window w;
            w.click("settings");
            QTRY_VERIFY(w.shown("writeDigits"));
            QCOMPARE(w.text("writeDigits"), QStringLiteral("Write numbers as digits"));
            QCOMPARE(w.find("writeDigits")->property("checked").toBool(), before);
            w.click("writeDigits");
            QTRY_COMPARE(w.find("writeDigits")->property("checked").toBool(), !before);
            QCOMPARE(AppSettings::textRules().digits, !before);
            w.click("settingsDone");
            QTRY_VERIFY(!w.shown("settingsSheet"));
        }
    }

    void theSettingsSheetSetsHowManyWordsAreMarkedToCheck() {
        QCOMPARE(AppSettings::uncertainThreshold(), WordConfidence::defaultThreshold);
        // Connected before the window opens, so a sheet that wrote the setting merely by loading
        // it would raise the count above 1.
        QSignalSpy told(&AppSettings::changes(), &AppSettings::wordsToCheckChanged);
        Window w;
        w.click("settings");
        QTRY_VERIFY(w.shown("wordsToCheckSetting"));
        QCOMPARE(w.find("wordsToCheckSetting")->property("currentText").toString(), QStringLiteral("About one in five"));
        w.click("wordsToCheckSetting");  // opens the list; Down and Return choose the next
        w.key(Qt::Key_Down);
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.find("wordsToCheckSetting")->property("currentText").toString(), QStringLiteral("More"));
        QCOMPARE(AppSettings::uncertainThreshold(), WordConfidence::threshold(WordConfidence::Marking::more));
        // Marking more words means a higher threshold, so the two must not be swapped.
        QVERIFY(AppSettings::uncertainThreshold() > WordConfidence::defaultThreshold);
        QCOMPARE(told.count(), 1);  // an open editor hears of it
        AppSettings().setWordsToCheck(1);
        w.click("settingsDone");
    }

    void theSettingsSheetKeepsTheWordsTypedWhenItCloses() {
        {
            Window w;
            w.click("settings");
            QTRY_VERIFY(w.shown("vocabularyText"));
            QCOMPARE(w.find("vocabularyText")->property("text").toString(), QString());
            w.click("vocabularyText");
            const auto type = [&](const char* text) {
                // Sends one key press per char, so the text has to be plain ASCII.
                for (const char* c = text; *c; ++c) QTest::keyClick(w.window, *c);
            };
            type("Dashwood");
            w.key(Qt::Key_Return);
            type("  Kubernetes cluster");
            // Nothing was pressed to save the words: closing the sheet has to store them.
            w.click("settingsDone");
            QTRY_VERIFY(!w.shown("settingsSheet"));
            // The rules get one entry per line with the blanks around it removed; the blank inside
            // Kubernetes cluster stays, so it is one entry of two words.
            QCOMPARE(AppSettings::textRules().vocabulary, (std::vector<std::string>{"Dashwood", "Kubernetes cluster"}));
        }
        // A new window reads them back.
        Window w;
        w.click("settings");
        QTRY_VERIFY(w.shown("vocabularyText"));
        // The box gets back the text as typed, with the two leading blanks that the rules leave
        // out.
        QCOMPARE(w.find("vocabularyText")->property("text").toString(), QStringLiteral("Dashwood\n  Kubernetes cluster"));
    }

    void theSettingsSheetSaysWhatTheVoiceProfileMeasuredAndForgetsIt() {
        orvana::testing::TempDir data;
        // Must be set before the window is made: it leads the program to the profile below, and
        // keeps Forget away from a real profile of the user running the tests.
        orvana::testing::ScopedEnv xdg("XDG_DATA_HOME", data.path());
        const fs::path folder = fs::path(data.path()) / "Orvana" / "Voices" / "default";
        fs::create_directories(folder / "acoustic");
        // Each file holds just its own name. The summary needs the files to be there, but does not
        // load them as a model.
        for (const char* name : {"mdef", "feat.params", "means", "variances", "mixture_weights", "transition_matrices"})
            std::ofstream(folder / "acoustic" / name) << name;
        // The summary expected below follows from these numbers: 360000 ms are 6 minutes, 22
        // errors in 120 words are 18.3 %, shown as 18, and 11 in 120 are 9.2 %, shown as 9.
        std::ofstream(folder / "voice.json") << VoiceProfile::recordText({1, "en-US", "map", 360000, 120, 22, 11, 0});
        Window w;
        w.click("settings");
        QTRY_VERIFY(w.shown("voiceSummary"));
        QCOMPARE(w.text("voiceSummary"),
                 QStringLiteral("Your voice: learned from 6 min of speech; on your own held-out lines, errors 18 % → 9 %"));
        QVERIFY(w.shown("forgetVoice"));
        w.click("forgetVoice");
        QTRY_VERIFY(w.text("voiceSummary").startsWith("Your voice: not learned yet."));
        QVERIFY(!w.shown("forgetVoice"));
        QVERIFY(!fs::exists(folder));
        w.click("settingsDone");
        QTRY_VERIFY(!w.shown("settingsSheet"));
    }

    void theListFollowsChangesMadeByOtherPrograms() {
        Window w;
        QSignalSpy reloaded(&w.browser, &Browser::reloaded);
        // Written to the library without w.store.add, so the window can learn of it only from the
        // disk.
        const Project p = ProjectStore::makeProject(orvana::testing::video(), w.root(), false, "From the CLI");
        QTRY_VERIFY_WITH_TIMEOUT(w.shown("project-From the CLI"), 10000);

        // A rename written into project.json by another program shows.
        Project renamed = p;
        renamed.name = "Renamed";
        {
            // The block closes the file, and so writes out its last bytes, before the rename below
            // puts it in place.
            std::ofstream(w.root() / p.id.text() / "project.json.tmp") << projectFileText(renamed);
        }
        // A rename replaces the old file in one step, so the window cannot read it half written.
        // It also puts a different file under the name, which a watch on the old one would not
        // follow.
        fs::rename(w.root() / p.id.text() / "project.json.tmp", w.root() / p.id.text() / "project.json");
        QTRY_VERIFY_WITH_TIMEOUT(w.shown("project-Renamed"), 10000);
        // And it keeps being watched after the rename replaced the file.
        renamed.name = "Again";
        // This time the file is overwritten in place, the other way a program may save it.
        std::ofstream(w.root() / p.id.text() / "project.json") << projectFileText(renamed);
        QTRY_VERIFY_WITH_TIMEOUT(w.shown("project-Again"), 10000);

        // Opened first, so that the removal also has to clear the selection of a project that no
        // longer exists.
        w.browser.select(QString::fromStdString(p.id.text()));
        fs::remove_all(w.root() / p.id.text());
        QTRY_VERIFY_WITH_TIMEOUT(w.store.projects().empty(), 10000);
        QVERIFY(w.browser.selection().isEmpty());
        QTRY_VERIFY(w.shown("emptyList"));
    }

    // What an earlier run left goes; what another running copy is writing,
    // and the folder itself, stay.
    void theExportsFolderIsClearedOfLeftoversAtStart() {
        fs::path exports;
        std::unique_ptr<ExportFolder> running;
        std::unique_ptr<QSignalSpy> cleared;
        Window w([&](const fs::path& folder) {
            exports = folder;
            // A folder that nobody has claimed, as a run that has ended leaves it.
            fs::create_directories(folder / "export-earlier");
            std::ofstream(folder / "export-earlier" / "old.mp4") << "x";
            // The claim lasts as long as running does, which is declared before the window and so
            // outlives it; this is what marks the folder as in use.
            running = ExportFolder::claim(folder);
            std::ofstream(running->path() / "new.mp4") << "y";
            // Watched before the window loads and starts the clearing (the
            // browser exists by now).
            cleared = std::make_unique<QSignalSpy>(&w.browser, &Browser::exportsCleared);
        });
        QVERIFY(!exports.empty());
        // The signal may already have come while the window was being made. wait() sees only new
        // signals and would then run into its timeout, so the count is looked at first.
        QVERIFY(cleared->count() == 1 || cleared->wait(10000));
        QVERIFY(!fs::exists(exports / "export-earlier"));
        QVERIFY(fs::exists(running->path() / "new.mp4"));
    }
};

// A second start of the program on the same projects (a file manager's
// "Open With" while the window is open) hands its video to that window,
// which imports it, and ends; a start on other projects is a window of its
// own. Real processes of the program, headless.
class InstanceTest : public QObject {
    Q_OBJECT
private slots:
    void aSecondStartHandsItsVideoToTheWindowOpen() {
        orvana::testing::TempDir library, other, logs;
        // Makes the program write the timing lines that the test waits for. Set before the
        // processes start, as they inherit the environment they are started with.
        orvana::testing::ScopedEnv timing("ORVANA_TIMING", "1");
        orvana::testing::Background window({ORVANA_APP, "--library", library.path()},
                                           (fs::path(logs.path()) / "first").string());
        QVERIFY(window.started());
        // The second start must come only once the first window is up, or there would be none to
        // take the video.
        QVERIFY2(window.waitFor("first frame", 60), window.err().c_str());

        const fs::path video = orvana::testing::video({.seconds = 1});
        // run returns when the process has ended, so a second start that opened a window of its
        // own and stayed would hold the test up here.
        const auto second = orvana::testing::run({ORVANA_APP, "--library", library.path(), video.string()});
        QCOMPARE(second.status, 0);
        QVERIFY2(second.err.find("first frame") == std::string::npos, "the second start showed no window");
        // Looked for in the first window's output, which shows that the import ran there.
        QVERIFY2(window.waitFor("import took", 60), window.err().c_str());
        QCOMPARE(projectFolders(library.path()), std::size_t{1});

        // Other projects: a window of its own, which shows.
        orvana::testing::Background elsewhere({ORVANA_APP, "--library", other.path()},
                                              (fs::path(logs.path()) / "other").string());
        QVERIFY2(elsewhere.waitFor("first frame", 60), elsewhere.err().c_str());
        elsewhere.signal(SIGTERM);
        elsewhere.wait();
        window.signal(SIGTERM);
        // Both processes are ended and waited for before the temporary folders they use are
        // removed.
        window.wait();
    }
};

// The feature-request link: subject and body name the version and Linux,
// everything outside the unreserved set is percent-encoded.
class SupportTest : public QObject {
    Q_OBJECT
private slots:
    void theLinkCarriesVersionAndPlatform_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("1.2") << QStringLiteral("1.2");
        QTest::newRow("none") << QString();
    }
    void theLinkCarriesVersionAndPlatform() {
        QFETCH(QString, version);
        const QUrl url = SupportLink::featureRequestURL(QStringLiteral("help+orvana@example.org"), version);
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        // The plus sign in the address must come through as it is, not as a blank.
        QCOMPARE(url.path(), QStringLiteral("help+orvana@example.org"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded),
                 QStringLiteral("Orvana %1: a feature I would like").arg(version));
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
                 QStringLiteral("What I would like Orvana to do:\n\n\n\n(Orvana %1, Linux)").arg(version));
        const QByteArray encoded = url.toEncoded();
        // Looks at the encoded link, as the decoded values above would be the same with raw blanks
        // in it. The four line breaks and the bracket before the name appear as %0A four times and
        // %28.
        QVERIFY2(!encoded.contains(' ') && !encoded.contains('\n') && encoded.contains("%0A%0A%0A%0A%28Orvana"),
                 encoded.constData());
    }
    void aValueWithSeparatorsStaysOneValue() {
        // Unescaped, the & would end the subject at 1.0 and start a new item named x; the checks
        // below rule out both.
        const QUrl url = SupportLink::featureRequestURL(QStringLiteral("a@b.org"), QStringLiteral("1.0&x=y;z"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded),
                 QStringLiteral("Orvana 1.0&x=y;z: a feature I would like"));
        QVERIFY(!query.hasQueryItem("x"));
    }
};

int runBrowserTests(int argc, char** argv) {
    BrowserTest browser;
    SupportTest support;
    InstanceTest instances;
    // A single | runs all three suites even when one fails, where || would stop at the first
    // failure. The result is zero only if all passed, and is not a count: 1 and 2 failures give 3,
    // but 1 and 1 give 1. The language does not fix which suite runs first, so none may rely on
    // another.
    return QTest::qExec(&browser, argc, argv) | QTest::qExec(&support, argc, argv) |
           QTest::qExec(&instances, argc, argv);
}

#include "browser_test.moc"
