// The window as a screen reader reads it: the whole accessible tree walked
// from the window down, as the desktop's accessibility bus hands it to
// Orca. Every control a person can see has a name that reads as words, the
// role of what it is, and the enabled state it shows (a control disabled
// through a parent too). german_test.cpp runs it in German as well, where
// no name may be left in English.
#include "english_left.h"
#include "fixtures/videos.h"
#include "window.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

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
};

int runAccessibilityTests(int argc, char** argv, const EnglishLeft* inGerman) {
    german = inGerman;
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"
