// The window by keyboard alone: the project list is a stop in the Tab
// order whose rows the arrows move through, Return opens, F2 renames and
// Delete deletes after asking; the control with the keyboard's focus wears
// a ring that stands out in both looks.
#include "editor/app_settings.h"
#include "fixtures/videos.h"
#include "window.h"

#include <QTest>

#include <cmath>

using namespace orvana;
using orvana::testing::Window;

namespace {

Project putProject(ProjectStore& store, const std::string& name) {
    Project p = ProjectStore::makeProject(orvana::testing::video({.seconds = 1}), store.root(), false, name);
    store.add(p);
    return p;
}

// Presses Tab until `name` has the keyboard's focus; false when a round
// of the window's stops never reached it.
bool tabTo(Window& w, const QString& name) {
    QQuickItem* target = w.item(name);
    for (int i = 0; i < 60 && target; ++i) {
        if (target->hasActiveFocus()) return true;
        w.key(Qt::Key_Tab);
    }
    return target && target->hasActiveFocus();
}

QString currentID(QQuickItem* list) {
    auto* row = list->property("currentItem").value<QQuickItem*>();
    return row ? row->property("projectID").toString() : QString();
}

double luminance(const QColor& c) {
    auto ch = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { orvana::testing::catchWarnings(); }
    void cleanup() {
        AppSettings().setAppearance(AppSettings::FollowSystem);
        orvana::testing::expectNoWarnings();
    }

    void theProjectListIsATabStopWorkedByArrowsReturnF2AndDelete() {
        Window w;
        const Project older = putProject(w.store, "Older");
        const Project newer = putProject(w.store, "Newer");
        QTRY_VERIFY(w.find("project-Older"));
        QQuickItem* list = w.item("projectList");
        QVERIFY(tabTo(w, "projectList"));
        const QString first = currentID(list);
        QVERIFY(!first.isEmpty());
        QTRY_VERIFY(w.shown("rowFocus"));

        // The arrows move the current row without opening anything.
        w.key(Qt::Key_Down);
        const QString second = currentID(list);
        QVERIFY(second != first);
        QVERIFY(w.browser.selection().isEmpty());
        // Return opens it, and the keyboard stays in the list.
        w.key(Qt::Key_Return);
        QCOMPARE(w.browser.selection(), second);
        QTRY_VERIFY(w.editorShown());
        QVERIFY(list->hasActiveFocus());

        // F2 opens the current project with its name selected to type over.
        w.key(Qt::Key_Up);
        QCOMPARE(currentID(list), first);
        w.key(Qt::Key_F2);
        QCOMPARE(w.browser.selection(), first);
        QTRY_VERIFY(w.editorShown() && w.browser.editor() && w.browser.editor()->tab() == QLatin1String("format"));
        QTRY_VERIFY(w.item("name") && w.item("name")->hasActiveFocus());
        const std::string name = first == QString::fromStdString(older.id.text()) ? older.name : newer.name;
        QCOMPARE(w.item("name")->property("selectedText").toString(), QString::fromStdString(name));
        QTRY_VERIFY(w.shown("focusRing"));
        w.screenshot("keyboard-rename");
        w.key(Qt::Key_R);
        QTRY_COMPARE(w.browser.editor()->model()->project().name, std::string("r"));

        // A click on a row puts the keyboard in the list as well.
        const std::string other = second == QString::fromStdString(older.id.text()) ? older.name : newer.name;
        w.click(QString::fromStdString("project-" + other));
        QTRY_VERIFY(list->hasActiveFocus());
        QCOMPARE(currentID(list), second);

        // Delete asks first, its Cancel taking the keyboard; Escape cancels.
        QVERIFY(tabTo(w, "projectList"));
        w.key(Qt::Key_Delete);
        QTRY_VERIFY(w.shown("deleteDialog"));
        QCOMPARE(w.browser.confirmDelete(), currentID(list));
        QTRY_VERIFY(w.item("cancelDelete")->hasActiveFocus());
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.shown("deleteDialog"));
        QCOMPARE(w.store.projects().size(), std::size_t{2});
        // Asked again, Tab and Space on Delete remove it.
        QVERIFY(tabTo(w, "projectList"));
        const QString gone = currentID(list);
        w.key(Qt::Key_Delete);
        QTRY_VERIFY(w.item("cancelDelete") && w.item("cancelDelete")->hasActiveFocus());
        w.key(Qt::Key_Tab);
        QTRY_VERIFY(w.item("confirmDelete")->hasActiveFocus());
        w.key(Qt::Key_Space);
        QTRY_COMPARE(w.store.projects().size(), std::size_t{1});
        QVERIFY(QString::fromStdString(w.store.projects().front().id.text()) != gone);
    }

    void theFocusRingStandsOutInBothLooks_data() {
        QTest::addColumn<int>("look");
        QTest::newRow("light") << int(AppSettings::Light);
        QTest::newRow("dark") << int(AppSettings::Dark);
    }
    void theFocusRingStandsOutInBothLooks() {
        QFETCH(int, look);
        AppSettings().setAppearance(look);
        Window w;
        w.settle();
        QQuickItem* ring = w.item("focusRing");
        QVERIFY(ring);
        QVERIFY(!ring->isVisible());  // nothing has the keyboard yet
        for (const char* name : {"newProject", "settings", "chooseVideo"}) {
            QVERIFY2(tabTo(w, QString::fromLatin1(name)), name);
            w.settle();
            QTRY_VERIFY(ring->isVisible());
            QQuickItem* target = w.item(QString::fromLatin1(name));
            const QRectF around = ring->mapRectToScene(ring->boundingRect());
            const QRectF control = target->mapRectToScene(target->boundingRect());
            QVERIFY2(around.contains(control), name);
            QVERIFY(around.width() < control.width() + 8);
            // In the picture, the ring stands out from what is around it
            // (3:1, for what is not text).
            const QImage picture = w.window->grabWindow();
            const int y = qRound(around.center().y());
            const QColor drawn = picture.pixelColor(qRound(around.left()) + 1, y);
            const QColor ground = picture.pixelColor(qRound(around.left()) - 3, y);
            QCOMPARE(ground.lightnessF() < 0.5, look == AppSettings::Dark);
            QVERIFY2(contrast(drawn, ground) >= 3.0, qPrintable(name + (": " + drawn.name()) + " on " + ground.name()));
        }
        w.screenshot(QStringLiteral("focus-ring-%1").arg(look == AppSettings::Dark ? "dark" : "light"));
    }
};

int runKeyboardTests(int argc, char** argv) {
    KeyboardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "keyboard_test.moc"
