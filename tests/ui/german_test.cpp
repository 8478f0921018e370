// The window in German, started as a German desktop starts it
// (LC_ALL=de_DE.UTF-8, see tests/ui/CMakeLists.txt): every visible text of
// the start screen, the project list, the menus, the editor's tabs with a
// caption's menu and the find bar, and Settings is read, and none may be
// left in English or cut short. The accessible tree is walked in German too
// (accessibility_test.cpp, with the same check on every name).
#include "editor/core_text.h"
#include "english_left.h"
#include "fixtures/videos.h"
#include "ui/language.h"
#include "ui/shell.h"
#include "window.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdlib>
#include <filesystem>

Q_IMPORT_QML_PLUGIN(OrvanaPlugin)
Q_IMPORT_QML_PLUGIN(Orvana_InspectorPlugin)

using namespace orvana;
using orvana::testing::EnglishLeft;
using orvana::testing::Window;

int runAccessibilityTests(int argc, char** argv, const EnglishLeft* german);

namespace {

// The texts a visible item shows: a label's, a field's and its placeholder.
QStringList shownTexts(const QQuickItem* item) {
    QStringList out;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        out << item->property("text").toString();
    if (item->inherits("QQuickTextField") || item->inherits("QQuickTextArea"))
        out << item->property("placeholderText").toString();
    return out;
}

void walk(const QQuickItem* item, const QString& where, const EnglishLeft& english, QStringList& faults, int& texts) {
    if (!item->isVisible() || item->opacity() == 0) return;
    for (const QString& t : shownTexts(item)) {
        if (t.trimmed().isEmpty()) continue;
        ++texts;
        for (const QString& f : english.in(t)) faults << where + ": " + f;
        // German runs longer than English: no text may lose its end to an elision.
        if (item->property("truncated").toBool()) faults << where + ": \"" + t + "\" is cut short";
    }
    for (const QQuickItem* child : item->childItems()) walk(child, where, english, faults, texts);
}

// Everything the window shows, popups and the open menus included.
QStringList faultsOf(const Window& w, const QString& where, const EnglishLeft& english, int& texts) {
    const QQuickItem* top = w.window->contentItem();
    while (top->parentItem()) top = top->parentItem();
    QStringList faults;
    walk(top, where, english, faults, texts);
    return faults;
}

}  // namespace

class GermanTest : public QObject {
    Q_OBJECT
    const EnglishLeft& english_;

public:
    explicit GermanTest(const EnglishLeft& english) : english_(english) {}

private slots:
    void initTestCase() {
        QVERIFY2(english_.problem().isEmpty(), qPrintable(english_.problem()));
        orvana::testing::catchWarnings();
    }
    void cleanup() { orvana::testing::expectNoWarnings(); }

    void theCheckKnowsEnglishFromGerman() {
        const struct {
            const char* text;
            bool english;
        } cases[] = {
            {"Untertitel erstellen", false},
            {"Orvana", false},
            {"H.264 (läuft überall)", false},
            {"Inter Black", false},
            {"Make captions", true},          // a source text
            {"Neues Projekt now", true},      // an English word in it
            {"Speichern unter the disk", true},
        };
        for (const auto& c : cases)
            QVERIFY2(english_.in(QString::fromUtf8(c.text)).isEmpty() != c.english, c.text);
    }

    // The choice in Settings first, then the system's languages in order.
    void theLanguageIsTheChosenOneElseTheSystemsFirstTranslatedOne() {
        const struct {
            const char* chosen;
            QStringList system;
            const char* language;
        } cases[] = {
            {"", {"de-DE", "en-US"}, "de"},
            {"", {"de_AT"}, "de"},
            {"", {"fr-FR", "de-CH", "en"}, "de"},  // French is not translated: the next one
            {"", {"en-GB", "de-DE"}, "en"},
            {"", {"fr-FR"}, "en"},
            {"", {"C"}, "en"},
            {"en", {"de-DE"}, "en"},
            {"de", {"en-US"}, "de"},
            {"fr", {"de-DE"}, "de"},  // a choice the window cannot take is passed over
        };
        for (const auto& c : cases)
            QCOMPARE(windowLanguage(QString::fromLatin1(c.chosen), c.system), QString::fromLatin1(c.language));
    }

    // A number in a text takes German's singular for one and plural else.
    void countsTakeTheirGermanPluralForm() {
        const struct {
            int n;
            const char* shown;
        } cases[] = {{0, "0 Wörter zu prüfen"}, {1, "1 Wort zu prüfen"}, {2, "2 Wörter zu prüfen"}, {18, "18 Wörter zu prüfen"}};
        for (const auto& c : cases)
            QCOMPARE(QCoreApplication::translate("CaptionsTab", "%n words to check", nullptr, c.n), QString::fromUtf8(c.shown));
    }

    // Qt's standard buttons and dialogs, from qt6-translations-l10n.
    void qtsOwnTextsAreGermanToo() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        QCOMPARE(QCoreApplication::translate("ColorDialog", "Color"), QStringLiteral("Farbe"));  // the colour picker's title
    }

    // The core's English comes out German at the editor's edge, its
    // variable parts looked up again or written with the decimal comma.
    void theCoresMessagesAreShownInGerman() {
        const struct {
            const char* english;
            const char* shown;
        } cases[] = {
            {"This file is not a video that can be opened.", "Diese Datei ist kein Video, das sich öffnen lässt."},
            {"Orvana can't save this project: the disk is full",
             "Orvana kann dieses Projekt nicht speichern: Der Datenträger ist voll"},
            {"Orvana can't save this project: Input/output error",  // the system's own message stays
             "Orvana kann dieses Projekt nicht speichern: Input/output error"},
            {"Pause 1.2 s removed", "Pause von 1,2 s entfernt"},
            {"Keep this word \u201c%2 off\u201d", "Dieses Wort behalten: \u201e%2 off\u201c"},
            {"0:01.0\u20130:03.5  centred", "0:01,0\u20130:03,5  mittig"},
            {"The video could not be made: Invalid argument", "Das Video konnte nicht erstellt werden: Invalid argument"},
            {"A message nobody translated", "A message nobody translated"},
            {"", ""},
        };
        for (const auto& c : cases)
            QCOMPARE(shownText(std::string_view(c.english)), QString::fromUtf8(c.shown));
    }

    void noVisibleTextIsLeftInEnglish() {
        Window w;
        QStringList faults;
        int texts = 0;
        w.settle();
        faults << faultsOf(w, "start", english_, texts);
        w.screenshot("german-start");
        QVERIFY(w.text("chooseVideo") == QStringLiteral("Video auswählen…"));
        QMetaObject::invokeMethod(w.find("fileMenu"), "open");
        QTRY_VERIFY(w.find("fileMenu")->property("opened").toBool());
        faults << faultsOf(w, "file menu", english_, texts);
        QMetaObject::invokeMethod(w.find("fileMenu"), "close");
        QTRY_VERIFY(!w.find("fileMenu")->property("visible").toBool());

        // Two projects in the list, one with a caption whose second word
        // the recogniser was unsure of. The names and words are German:
        // they are the user's, not the window's.
        Project plain = ProjectStore::makeProject(orvana::testing::video({.seconds = 1}), w.store.root(), false, "Sommerfest");
        w.store.add(plain);
        Project p = ProjectStore::makeProject(orvana::testing::video({.seconds = 2}), w.store.root(), false, "Hafenrundfahrt");
        CaptionLine line;
        line.words = {Word{.text = "Guten", .start = 0.1, .end = 0.4, .confidence = 0.9},
                      Word{.text = "Morgen", .start = 0.4, .end = 0.9, .confidence = 0.05}};
        p.lines = {line};
        w.store.add(p);
        w.browser.select(QString::fromStdString(p.id.text()));
        QTRY_VERIFY(w.editorShown());
        QTRY_VERIFY(w.browser.editor()->model()->playback()->ready());
        for (const char* tab : {"captions", "style", "format", "export"}) {
            w.browser.editor()->setTab(QString::fromLatin1(tab));
            w.settle();
            faults << faultsOf(w, tab, english_, texts);
            w.screenshot(QStringLiteral("german-%1").arg(QLatin1String(tab)));
        }
        w.browser.editor()->setTab(QStringLiteral("captions"));
        w.settle();
        QTRY_VERIFY(w.shown("wordsToCheck"));
        QCOMPARE(w.text("wordsToCheck"), QStringLiteral("1 Wort zu prüfen"));
        // A caption's menu, and the find bar open with its replace field.
        w.click("options-0");
        QTRY_VERIFY(w.shown("join") || w.shown("delete"));
        faults << faultsOf(w, "caption menu", english_, texts);
        w.screenshot("german-caption-menu");
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.shown("delete"));
        // The script and the video's words, each in its dialog.
        for (const auto& [button, dialog] : {std::pair{"useScript", "scriptDialog"}, {"projectWordsButton", "wordsDialog"}}) {
            w.click(button);
            QTRY_VERIFY(w.find(dialog)->property("opened").toBool());
            faults << faultsOf(w, dialog, english_, texts);
            QMetaObject::invokeMethod(w.find(dialog), "close");
            QTRY_VERIFY(!w.find(dialog)->property("visible").toBool());
        }
        w.key(Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(w.shown("findBar"));
        faults << faultsOf(w, "find bar", english_, texts);
        w.screenshot("german-find");
        w.key(Qt::Key_Escape);

        // The edit menu names the step it would undo.
        w.browser.editor()->model()->captions()->setMaxWords(3);
        QCOMPARE(w.browser.editor()->model()->undoText(), QStringLiteral("Rückgängig: Wörter pro Zeile"));
        QMetaObject::invokeMethod(w.find("editMenu"), "open");
        QTRY_VERIFY(w.find("editMenu")->property("opened").toBool());
        faults << faultsOf(w, "edit menu", english_, texts);
        QMetaObject::invokeMethod(w.find("editMenu"), "close");
        QTRY_VERIFY(!w.find("editMenu")->property("visible").toBool());

        // The question before a project is deleted.
        w.browser.requestDelete(QString::fromStdString(plain.id.text()));
        QTRY_VERIFY(w.shown("deleteDialog"));
        faults << faultsOf(w, "delete dialog", english_, texts);
        w.click("cancelDelete");
        QTRY_VERIFY(!w.shown("deleteDialog"));

        w.browser.setShowSettings(true);
        QTRY_VERIFY(w.shown("settingsSheet"));
        w.settle();
        faults << faultsOf(w, "settings", english_, texts);
        w.screenshot("german-settings");
        // Its end, with the language choice.
        for (QQuickItem* i = w.item("languageSetting"); i; i = i->parentItem())
            if (i->inherits("QQuickFlickable")) {
                i->setProperty("contentY", i->property("contentHeight").toReal() - i->height());
                break;
            }
        w.settle();
        w.screenshot("german-settings-end");
        w.browser.setShowSettings(false);
        QTRY_VERIFY(!w.shown("settingsSheet"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY2(texts > 100, qPrintable(QStringLiteral("only %1 texts were read").arg(texts)));
    }
};

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    orvana::testing::TempDir runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    orvana::testing::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    QGuiApplication app(argc, argv);
    orvana::applyLook(app);
    // As the program does: the language from the system's settings.
    const QString language = orvana::installTranslations(app);
    if (language != QLatin1String("de")) {
        std::fprintf(stderr, "The window took \"%s\" from the system's languages %s; run with LC_ALL=de_DE.UTF-8.\n",
                     qPrintable(language), qPrintable(QLocale::system().uiLanguages().join(", ")));
        return 1;
    }
    const EnglishLeft english;
    GermanTest test(english);
    int failed = QTest::qExec(&test, argc, argv);
    failed |= runAccessibilityTests(argc, argv, &english);
    return failed;
}

#include "german_test.moc"
