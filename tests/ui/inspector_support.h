// Loading the inspector's views into an offscreen window for tests and
// benchmarks: the application set-up (offscreen platform, software
// rendering, Fusion with an accent colour, QML warnings collected), a host
// window that shows one view over an EditorModel, and input helpers that
// find controls by objectName and send them real mouse and key events.
//
// A program using this includes it once and imports the module's static
// plugin with Q_IMPORT_QML_PLUGIN(Orvana_InspectorPlugin).
#pragma once

#include "editor/editor_model.h"
#include "fixtures/videos.h"
#include "library/store.h"
#include "support/process.h"
#include "ui/language.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvana::testing::ui {

constexpr int waitMs = 20000;  // what a signal may take on a loaded machine; never reached when all is well

// QML warnings seen since the last call of takeWarnings().
inline std::vector<std::string>& warnings() {
    // Being static inside an inline function, the list is one object for the whole program. The
    // reference lets the message handler append to it and takeWarnings() empty it.
    static std::vector<std::string> list;
    return list;
}

// Returns the collected list and leaves an empty one in a single step, so a second call straight
// after gives nothing.
inline std::vector<std::string> takeWarnings() { return std::exchange(warnings(), {}); }

inline void collectQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Both pointers in the context can be null, for instance the file name in builds without
    // message context. An empty string then matches none of the tests below.
    const QString category = context.category ? QString::fromUtf8(context.category) : QString();
    const QString file = context.file ? QString::fromUtf8(context.file) : QString();
    const bool qml = category.startsWith("qml") || category.startsWith("js") || category.startsWith("qt.qml") ||
                     category.startsWith("qt.quick") || file.endsWith(".qml") || message.contains(".qml:") ||
                     message.contains("qrc:/");
    // Debug and info messages are left out, so a console.log() in a view fails no test. Everything
    // is still printed below, kept or not.
    if (type != QtDebugMsg && type != QtInfoMsg && qml) warnings().push_back(message.toStdString());
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Sets up the application the views need and runs `run` inside it.
inline int viewMain(int argc, char** argv, const std::function<int()>& run) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    qInstallMessageHandler(collectQmlWarnings);
    QQuickStyle::setStyle("Fusion");
    QGuiApplication app(argc, argv);
    QPalette palette = app.palette();
    palette.setColor(QPalette::Highlight, QColor("#2f6fde"));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    app.setPalette(palette);
    // In English whatever the machine's language, with its plural forms.
    installTranslations(app, QStringLiteral("en"));
    QAccessible::setActive(true);
    return run();
}

// The host: one view (or the narrow editor layout) over the editor model,
// at the inspector's size.
inline constexpr const char* hostQml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvana.Inspector

ApplicationWindow {
    id: host
    required property var editor
    required property string view
    width: 430
    height: 760
    visible: true

    Loader {
        anchors.fill: parent
        sourceComponent: ({ preview: previewView, captions: captionsView, style: styleView,
                            format: formatView, screen: screenView, timeline: timelineView })[host.view]
    }
    Component {
        id: previewView
        Item { PreviewPane { anchors.fill: parent; anchors.margins: 12; model: host.editor } }
    }
    Component {
        id: captionsView
        Item { CaptionsTab { anchors.fill: parent; anchors.leftMargin: 14; anchors.rightMargin: 14; model: host.editor } }
    }
    Component {
        id: styleView
        ScrollView {
            id: scroll
            contentWidth: availableWidth
            StyleTab { x: 14; width: scroll.availableWidth - 28; model: host.editor }
        }
    }
    Component {
        id: formatView
        ScrollView {
            id: scroll
            contentWidth: availableWidth
            FormatTab { x: 14; width: scroll.availableWidth - 28; model: host.editor }
        }
    }
    Component {
        id: timelineView
        ColumnLayout {
            spacing: 4
            PreviewPane {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 8
                model: host.editor
            }
            Timeline {
                Layout.fillWidth: true
                Layout.preferredHeight: 130
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.bottomMargin: 8
                model: host.editor
            }
        }
    }
    Component {
        id: screenView
        ColumnLayout {
            spacing: 0
            PreviewPane {
                Layout.fillWidth: true
                Layout.preferredHeight: host.height * 0.46
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 4
                model: host.editor
            }
            CaptionsTab {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                model: host.editor
            }
        }
    }
}
)";

class ViewTest : public ::testing::Test {
protected:
    orvana::testing::TempDir library;
    ProjectStore store{std::filesystem::path(library.path())};
    std::unique_ptr<EditorModel> model;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;

    // Throws away warnings from before this test, so that TearDown() blames it only for its own.
    void SetUp() override { takeWarnings(); }
    void TearDown() override {
        // The views are taken down before the warnings are read, so a binding that complains
        // during destruction is reported too. The model goes last because the views still refer to
        // it.
        window.reset();
        engine.reset();
        model.reset();
        // Each warning is a failure of its own, so a test whose checks all passed still fails if
        // its view complained.
        for (const auto& w : takeWarnings()) ADD_FAILURE() << "QML warning: " << w;
    }

    // Replaces the model; the window showing the old one goes first.
    EditorModel& setModel(std::unique_ptr<EditorModel> m) {
        window.reset();
        engine.reset();
        // This destroys the previous model, so references from earlier setModel() calls end here.
        // The new one must not be null, as it is dereferenced below.
        model = std::move(m);
        return *model;
    }

    Project newProject(const orvana::testing::VideoSpec& spec = {}) {
        Project p = ProjectStore::makeProject(orvana::testing::video(spec), store.root(), false);
        // Set before add(), so the project handed to the store already has its language.
        p.languageID = "en-US";
        store.add(p);
        return p;
    }

    static void loadAndWait(EditorModel& m) {
        QSignalSpy rebuilt(m.playback(), &PlaybackPart::previewRebuilt);
        QSignalSpy languages(m.captions(), &CaptionsPart::languagesChanged);
        m.load();
        ASSERT_TRUE(rebuilt.wait(waitMs));
        if (m.captions()->languageValues().empty()) {
            ASSERT_TRUE(languages.wait(waitMs));
        }
    }

    // Shows `view` ("preview", "captions", "style", "format", "screen":
    // the pane above the captions tab, or "timeline": the pane above the
    // timeline) in a new window over the model.
    void show(const char* view) {
        // The old window has to go before the next line replaces the engine it was made with.
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath("qrc:/qt/qml");
        QQmlComponent component(engine.get());
        // Nothing is read from this URL. It names the inline source in error messages, which also
        // makes them match the ".qml:" test in collectQmlWarnings().
        component.setData(hostQml, QUrl("file:///inspector-host.qml"));
        // The host's properties are required, so they must be given at creation; without them no
        // object is made.
        QObject* made = component.createWithInitialProperties(
            {{"editor", QVariant::fromValue<QObject*>(model.get())}, {"view", QString(view)}});
        ASSERT_TRUE(made) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow*>(made));
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Key events go to the item with active focus, which needs an active window.
        window->requestActivate();
        settle();
    }

    // Lets bindings, polish and queued calls run.
    static void settle() {
        // Handling one event can queue others, hence several rounds. Each takes at most about 20
        // ms and returns early when nothing is pending, so anything that depends on a timer or
        // another thread needs waitUntil().
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Keeps the event loop running while it polls, and returns false after waitMs, so the result
    // has to be checked.
    static bool waitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, waitMs); }

    // Every object under the window, items and plain objects, breadth first.
    template <class F>
    void visit(F&& f) const {
        // Before show(), or after setModel(), there is no window and nothing is visited, so
        // searches find nothing.
        if (!window) return;
        std::deque<QObject*> queue{window->contentItem()};
        // An object can be reached both as a QObject child and as a visual child; the set makes
        // sure `f` sees it once.
        QSet<QObject*> seen;
        while (!queue.empty()) {
            QObject* o = queue.front();
            queue.pop_front();
            if (!o || seen.contains(o)) continue;
            seen.insert(o);
            // Returning true from `f` ends the walk; false carries on.
            if (f(o)) return;
            // Both trees are followed: object children include things that aren't items, such as
            // menus, while childItems() includes items whose QObject parent lies elsewhere.
            for (QObject* c : o->children()) queue.push_back(c);
            if (auto* item = qobject_cast<QQuickItem*>(o))
                for (QQuickItem* c : item->childItems()) queue.push_back(c);
        }
    }

    // Gives the match nearest the root, hidden or not, or null. Use shown() when visibility
    // matters.
    QObject* find(const char* name) const {
        QObject* found = nullptr;
        visit([&](QObject* o) {
            if (o->objectName() != QLatin1String(name)) return false;
            found = o;
            return true;
        });
        return found;
    }

    QQuickItem* item(const char* name) const {
        auto* i = qobject_cast<QQuickItem*>(find(name));
        // Also fails when the name belongs to something that isn't an item. The test goes on with
        // a null pointer, which click() ignores.
        if (!i) ADD_FAILURE() << "no item named " << name;
        return i;
    }
    QQuickItem* item(const std::string& name) const { return item(name.c_str()); }

    // A visible item named `name`, or nothing.
    QQuickItem* shown(const char* name) const {
        QQuickItem* found = nullptr;
        visit([&](QObject* o) {
            auto* i = qobject_cast<QQuickItem*>(o);
            // isVisible() is also false when a parent is hidden. A hidden match doesn't end the
            // search, so a visible namesake further on is still found.
            if (!i || !i->isVisible() || o->objectName() != QLatin1String(name)) return false;
            found = i;
            return true;
        });
        return found;
    }

    // The visible entry of an open menu that opens the submenu named `name`, or nothing.
    QQuickItem* submenu(const char* name) const {
        QQuickItem* found = nullptr;
        visit([&](QObject* o) {
            auto* i = qobject_cast<QQuickItem*>(o);
            // These Qt classes are private, so they are recognised by class name. The result is
            // the entry to click, not the submenu itself.
            if (!i || !i->isVisible() || !i->inherits("QQuickMenuItem")) return false;
            auto* menu = i->property("subMenu").value<QObject*>();
            if (!menu || menu->objectName() != QLatin1String(name)) return false;
            found = i;
            return true;
        });
        return found;
    }

    // A visible item showing exactly `text` (a menu or list entry).
    QQuickItem* findText(const QString& text) const {
        QQuickItem* found = nullptr;
        visit([&](QObject* o) {
            auto* i = qobject_cast<QQuickItem*>(o);
            if (!i || !i->isVisible() || i->property("text").toString() != text) return false;
            // A button's inner label can carry the same text; this picks the button, which is what
            // takes the click.
            if (!i->inherits("QQuickAbstractButton")) return false;
            found = i;
            return true;
        });
        return found;
    }

    // The controls a person uses: visible, enabled or not, outermost only.
    std::vector<QQuickItem*> controls() const {
        std::vector<QQuickItem*> out;
        visit([&](QObject* o) {
            auto* i = qobject_cast<QQuickItem*>(o);
            if (!i || !i->isVisible()) return false;
            static const char* kinds[] = {"QQuickAbstractButton", "QQuickTextInput", "QQuickSlider",
                                          "QQuickSpinBox", "QQuickComboBox"};
            bool control = false;
            // inherits() accepts derived classes too, so a check box counts as a button and a text
            // field as a text input.
            for (const char* k : kinds) control = control || i->inherits(k);
            if (!control) return false;
            // Drops parts of a larger control: the text input inside a spin box has the spin box
            // as an ancestor, so only the spin box is listed.
            for (QQuickItem* p = i->parentItem(); p; p = p->parentItem())
                for (const char* k : kinds)
                    if (p->inherits(k)) return false;
            out.push_back(i);
            return false;
        });
        return out;
    }

    static QString accessibleName(QQuickItem* item) {
        if (!item) return {};
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item)) {
            const QString name = a->text(QAccessible::Name);
            if (!name.isEmpty()) return name;
        }
        // Without a name from the interface, the item's attached Accessible object, one of its
        // QObject children, is asked directly. An empty result means neither had one.
        for (QObject* c : item->children())
            if (QByteArray(c->metaObject()->className()) == "QQuickAccessibleAttached")
                return c->property("name").toString();
        return {};
    }

    QPoint at(QQuickItem* item, std::optional<QPointF> local) const {
        // `local` is in the item's own coordinates and defaults to its centre. For an 80 by 24
        // item at (14, 100) in the window, that is (40, 12), which maps to (54, 112).
        const QPointF p = local ? *local : QPointF(item->width() / 2, item->height() / 2);
        return item->mapToScene(p).toPoint();
    }

    // Scrolls the list or scroll view that holds `item` until the point
    // `local` of it is inside the view, as a person scrolls to a control
    // before clicking it; nothing when it shows already.
    void reveal(QQuickItem* item, QPointF local) {
        for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
            if (!view->inherits("QQuickFlickable")) continue;
            const double y = item->mapToItem(view, local).y();
            if (y >= 0 && y < view->height()) return;
            const double top = view->property("originY").toDouble();
            const double bottom = top + std::max(0.0, view->property("contentHeight").toDouble() - view->height());
            const double contentY = view->property("contentY").toDouble() + y - view->height() / 2;
            view->setProperty("contentY", std::clamp(contentY, top, bottom));
            settle();
            return;
        }
    }

    void click(QQuickItem* item, std::optional<QPointF> local = {}) {
        if (!item) return;
        reveal(item, local ? *local : QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, at(item, local));
        settle();
    }
    void click(QQuickItem* item, double x, double y) { click(item, QPointF(x, y)); }
    void press(QQuickItem* item, QPointF local) {
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, at(item, local));
        settle();
    }
    void moveTo(QQuickItem* item, QPointF local) {
        QTest::mouseMove(window.get(), at(item, local));
        settle();
    }
    void release(QQuickItem* item, QPointF local) {
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, at(item, local));
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), k, modifiers);
        settle();
    }
    void typeText(const QString& text) {
        for (QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
        settle();
    }

    // Opens a caption row's options menu and waits until it shows.
    void openRowMenu(int row) {
        click(item("options-" + std::to_string(row)));
        ASSERT_TRUE(waitUntil([&] {
            // Looked up afresh on each poll, and checked for visibility because find() also
            // returns hidden items.
            auto* earlier = qobject_cast<QQuickItem*>(find("earlier"));
            return earlier && earlier->isVisible();
        }));
    }
    void closeMenus() {
        visit([](QObject* o) {
            // dismiss() is called by name because the menu's class is private. Returning false
            // below lets the walk reach other open menus as well.
            if (o->inherits("QQuickMenu") && o->property("visible").toBool()) QMetaObject::invokeMethod(o, "dismiss");
            return false;
        });
        // find() sees hidden objects too, so this waits until the menu object has left the tree,
        // not merely until it is hidden.
        ASSERT_TRUE(waitUntil([&] { return !find("emphasisMenu"); }));
    }

    // Saves the window as build/screenshots/<name>.png.
    void screenshot(const char* name) {
        QDir().mkpath(ORVANA_SCREENSHOTS);
        const QString file = QString(ORVANA_SCREENSHOTS) + "/" + name + ".png";
        // A file that can't be written fails the test without stopping it.
        EXPECT_TRUE(window->grabWindow().save(file)) << file.toStdString();
    }
};

}  // namespace orvana::testing::ui
