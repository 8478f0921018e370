// The window as a screen reader reads it: the whole accessible tree walked
// from the window down, as the desktop's accessibility bus hands it to
// Orca. Every control a person can see has a name that reads as words, the
// role of what it is, and the enabled state it shows (a control disabled
// through a parent too). german_test.cpp runs it in German as well, where
// no name may be left in English.
#include "english_left.h"
#include "fixtures/videos.h"
#include "ui/announcer.h"
#include "window.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace orvana;
using orvana::testing::EnglishLeft;
using orvana::testing::Window;

namespace {

// Set while the window runs in German.
const EnglishLeft* german = nullptr;

// What a control is, by its class, and the role a screen reader must hear.
struct Kind {
    const char* className;
    QAccessible::Role role;
};
constexpr Kind kinds[] = {
    {"QQuickMenuBarItem", QAccessible::MenuItem},
    {"QQuickMenuBar", QAccessible::MenuBar},
    {"QQuickMenuItem", QAccessible::MenuItem},
    {"QQuickTabButton", QAccessible::PageTab},
    {"QQuickTabBar", QAccessible::PageTabList},
    {"QQuickCheckBox", QAccessible::CheckBox},
    {"QQuickSwitch", QAccessible::CheckBox},
    {"QQuickRadioButton", QAccessible::RadioButton},
    {"QQuickComboBox", QAccessible::ComboBox},
    {"QQuickSlider", QAccessible::Slider},
    {"QQuickRangeSlider", QAccessible::Slider},
    {"QQuickSpinBox", QAccessible::SpinBox},
    {"QQuickTextField", QAccessible::EditableText},
    {"QQuickTextArea", QAccessible::EditableText},
    {"QQuickProgressBar", QAccessible::ProgressBar},
    {"QQuickToolButton", QAccessible::Button},
    {"QQuickRoundButton", QAccessible::Button},
    {"QQuickButton", QAccessible::Button},
    {"QQuickItemDelegate", QAccessible::ListItem},
};

const Kind* kindOf(const QObject* o) {
    for (const Kind& k : kinds)
        if (o->inherits(k.className)) return &k;
    return nullptr;
}

// What is wrong with each visible control under `iface`, one line each.
void walk(QAccessibleInterface* iface, const QString& where, QStringList& faults, int& controls) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child || !child->isValid()) continue;
        const QAccessible::State state = child->state();
        auto* item = qobject_cast<QQuickItem*>(child->object());
        if (state.invisible || (item && !item->isVisible())) continue;
        if (const Kind* kind = item ? kindOf(item) : nullptr) {
            ++controls;
            const QString name = child->text(QAccessible::Name);
            const QString what = where + ": " + item->metaObject()->className() + " \"" + name + "\" (" +
                                 item->objectName() + ")";
            if (name.trimmed().isEmpty()) faults << what + " has no name";
            if (name.contains(QLatin1Char('&'))) faults << what + " reads its mnemonic's ampersand";
            if (german)
                for (const QString& f : german->in(name)) faults << what + ": " + f;
            if (child->role() != kind->role)
                faults << what + QStringLiteral(" has role %1, not %2").arg(child->role()).arg(kind->role);
            if (state.disabled != !item->isEnabled())
                faults << what + (item->isEnabled() ? " is enabled but reported disabled" : " is disabled but reported enabled");
        }
        walk(child, where, faults, controls);
    }
}

QStringList faultsOf(const Window& w, const QString& where, int& controls) {
    QStringList faults;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(w.window);
    if (!root) return {where + ": the window has no accessible interface"};
    walk(root, where, faults, controls);
    return faults;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // As when a screen reader is running before the window opens.
        QAccessible::setActive(true);
        orvana::testing::catchWarnings();
    }
    void cleanup() { orvana::testing::expectNoWarnings(); }

    void everyVisibleControlHasANameTheRightRoleAndItsTrueState() {
        Window w;
        QStringList faults;
        int controls = 0;
        w.settle();
        faults << faultsOf(w, "start", controls);
        const int onStart = controls;
        QVERIFY2(onStart >= 6, "the start screen's controls and menus were found");
        // An open menu's items too.
        QMetaObject::invokeMethod(w.find("fileMenu"), "open");
        QTRY_VERIFY(w.find("fileMenu")->property("opened").toBool());
        faults << faultsOf(w, "file menu", controls);
        QMetaObject::invokeMethod(w.find("fileMenu"), "close");
        QTRY_VERIFY(!w.find("fileMenu")->property("visible").toBool());

        // The project list and its rows, and the settings sheet.
        for (const char* name : {"Urlaub", "Hochzeit"})
            w.store.add(ProjectStore::makeProject(orvana::testing::video({.seconds = 1}), w.store.root(), false, name));
        QTRY_VERIFY(w.shown("project-Urlaub") && w.shown("project-Hochzeit"));
        w.settle();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.find("projectList"));
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QCoreApplication::translate("ProjectList", "Projects"));
        QVERIFY(list->state().focusable);
        faults << faultsOf(w, "project list", controls);
        w.browser.setShowSettings(true);
        QTRY_VERIFY(w.find("settingsSheet")->property("opened").toBool());
        faults << faultsOf(w, "settings", controls);
        w.browser.setShowSettings(false);
        QTRY_VERIFY(!w.find("settingsSheet")->property("visible").toBool());

        // A project without captions: the subtitle buttons are disabled
        // through the row that holds them.
        Project p = ProjectStore::makeProject(orvana::testing::video({.seconds = 1}), w.store.root(), false, "Sommerfest");
        w.store.add(p);
        w.browser.select(QString::fromStdString(p.id.text()));
        QTRY_VERIFY(w.editorShown());
        QTRY_VERIFY(w.browser.editor()->model()->playback()->ready());
        for (const char* tab : {"captions", "style", "format", "export"}) {
            w.browser.editor()->setTab(QString::fromLatin1(tab));
            w.settle();
            faults << faultsOf(w, tab, controls);
        }
        QVERIFY(w.shown("saveSRT"));
        QVERIFY(!w.item("saveSRT")->isEnabled());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY(controls > onStart);
    }

    // A job's progress as the editor's parts report it, and what a screen
    // reader hears: a few steps, with the same words for the same step.
    void longJobsAreToldAtTheStartEachQuarterAndTheEnd_data() {
        QTest::addColumn<QVariantList>("progress");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QStringList>("heard");
        const QVariantList steady{0.0, 0.01, 0.1, 0.249, 0.25, 0.26, 0.4, 0.5, 0.74, 0.75, 0.9, 0.99, 1.0};
        QTest::newRow("done") << steady << QString() << true
                              << QStringList{"Export started", "Export: 25% done", "Export: 50% done",
                                             "Export: 75% done", "Export done"};
        QTest::newRow("a leap tells the quarter reached") << QVariantList{0.1, 0.8} << QString() << true
                                                          << QStringList{"Export started", "Export: 75% done", "Export done"};
        QTest::newRow("failed") << QVariantList{0.0, 0.3} << QStringLiteral("The disk is full.") << true
                                << QStringList{"Export started", "Export: 25% done", "Export failed: The disk is full."};
        QTest::newRow("cancelled") << QVariantList{0.0} << QString() << false
                                   << QStringList{"Export started", "Export stopped"};
    }
    void longJobsAreToldAtTheStartEachQuarterAndTheEnd() {
        if (german) QSKIP("the steps are the same in every language; the English run checks them");
        QFETCH(QVariantList, progress);
        QFETCH(QString, problem);
        QFETCH(bool, succeeded);
        QFETCH(QStringList, heard);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Orvana\nItem { JobAnnouncer { objectName: \"job\"; job: \"Export\" } }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* job = root->findChild<QQuickItem*>(QStringLiteral("job"));
        QVERIFY(job);
        QAccessibleInterface* region = QAccessible::queryAccessibleInterface(job);
        QVERIFY(region);
        QCOMPARE(region->role(), QAccessible::AlertMessage);

        // What the screen reader is sent with each: the region's new name.
        // (Qt sends the change on to the desktop's accessibility bus; the
        // offscreen platform has none to watch.)
        QStringList names;
        auto* announcer = qobject_cast<JobAnnouncer*>(job);
        QVERIFY(announcer);
        connect(announcer, &JobAnnouncer::announced, this, [&] { names << region->text(QAccessible::Name); });

        // Twice, for the same words again are sent again.
        for (int run = 0; run < 2; ++run) {
            names.clear();
            job->setProperty("succeeded", succeeded);
            job->setProperty("problem", QString());
            for (const QVariant& p : progress) job->setProperty("progress", p);
            // The job ends, and its problem is told in the same turn.
            job->setProperty("progress", QVariant());
            job->setProperty("problem", problem);
            QTRY_COMPARE(names, heard);
            QCOMPARE(region->text(QAccessible::Name), heard.back());
        }
    }

    // A conversation: the rows' speaker chips read as buttons named after
    // the speaker, and so do the Speakers section, the switches and the
    // chip's menu.
    void aConversationsSpeakerControlsReadAsWell() {
        Window w;
        // Words and names any language reads alike, so the German run
        // finds only the window's own texts.
        Project p = ProjectStore::makeProject(orvana::testing::video({.seconds = 1}), w.store.root(), false, "Sommerfest");
        CaptionLine first, second;
        first.words = {Word{.text = "Servus", .start = 0.1, .end = 0.3}};
        first.speaker = 0;
        second.words = {Word{.text = "Hallo", .start = 0.5, .end = 0.8}};
        second.speaker = 1;
        p.lines = {first, second};
        p.speakers = Speakers::defaults(2);
        p.speakers[0].name = "Moritz";
        p.speakers[1].name = "Anna";
        w.store.add(p);
        w.browser.select(QString::fromStdString(p.id.text()));
        QTRY_VERIFY(w.editorShown());
        QTRY_VERIFY(w.browser.editor()->model()->playback()->ready());
        QStringList faults;
        int controls = 0;
        for (const char* tab : {"captions", "style", "export"}) {
            w.browser.editor()->setTab(QString::fromLatin1(tab));
            w.settle();
            faults << faultsOf(w, tab, controls);
        }
        w.browser.editor()->setTab(QStringLiteral("captions"));
        w.settle();
        QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(w.item("speaker-1"));
        QVERIFY(chip);
        QCOMPARE(chip->role(), QAccessible::Button);
        QCOMPARE(chip->text(QAccessible::Name), QStringLiteral("Anna"));
        w.click("speaker-1");
        QTRY_VERIFY(w.shown("turnSpeaker-0"));
        faults << faultsOf(w, "speaker menu", controls);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

int runAccessibilityTests(int argc, char** argv, const EnglishLeft* inGerman) {
    german = inGerman;
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"
