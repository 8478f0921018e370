/*
 * Opens the main window on a temporary library and drives it with Qt Test input, finding objects
 * by name among both QObject children and visual child items. Warnings take a separate path: once
 * catchWarnings has installed the handler, they gather in one list for the whole process until
 * expectNoWarnings empties and checks it. Input depends on a finished layout, so click and resize
 * settle the window themselves. On the way out, screens under construction are completed and the
 * editor is closed while the library folder still exists.
 */
#include "window.h"

#include "ui/shell.h"

#include <QDir>
#include <QQmlIncubationController>
#include <QTest>

#include <utility>

namespace orvana::testing {

namespace {
QStringList& caughtWarnings() {
    static QStringList warnings;
    return warnings;
}

// Where collect passes messages on, so they are still printed; while null, they go no further than
// the list.
QtMessageHandler previousHandler = nullptr;

// Qt Multimedia says so when a machine has a sound client library but no
// sound server (a build machine); the player then keeps time by the clock.
bool aboutTheMachine(const QString& message) { return message.startsWith(QStringLiteral("PulseAudioService:")); }

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !aboutTheMachine(message))
        caughtWarnings() << message;
    if (previousHandler) previousHandler(type, context, message);
}
}  // namespace

void expectNoWarnings() {
    // The list is emptied before the check, so a failure is not reported again by the next test.
    // QVERIFY2 returns only from this function, and the caller runs on.
    const QStringList warnings = std::exchange(caughtWarnings(), {});
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void catchWarnings() {
    QtMessageHandler previous = qInstallMessageHandler(collect);
    // On a second call the handler being replaced may be collect itself; storing it would make
    // collect call itself without end.
    if (previous != collect) previousHandler = previous;
}

// The store and the exports path need the temporary folders, which exist by now because they are
// declared first in the class.
Window::Window(const std::function<void(const std::filesystem::path&)>& beforeLoading)
    : store(std::filesystem::path(library_.path())), browser(store, exportsFolder()) {
    if (beforeLoading) beforeLoading(exportsFolder());
    window = loadMainWindow(engine, browser);
    if (window) {
        window->show();
        window->requestActivate();
        (void)QTest::qWaitForWindowExposed(window);
        (void)QTest::qWaitForWindowActive(window);
    }
}

Window::~Window() {
    // A screen still being built is finished first: the engine would
    // complain of it when it goes.
    (void)QTest::qWaitFor([&] {
        // No controller means nothing is being built. The wait runs the event loop, which lets the
        // building go on, and gives up after Qt Test's default timeout.
        const QQmlIncubationController* incubation = engine.incubationController();
        return !incubation || incubation->incubatingObjectCount() == 0;
    });
    // The editor's last save happens before the library folder goes.
    browser.closeEditor();
}

namespace {

// Depth first, and the first match wins when a name occurs twice. Visual children owned by another
// object, as delegates can be, are missed by children() and so are visited through childItems();
// those owned by `from` were already searched.
QObject* search(QObject* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QObject* child : from->children())
        if (auto* hit = search(child, name)) return hit;
    if (auto* item = qobject_cast<QQuickItem*>(from))
        for (QQuickItem* child : item->childItems())
            if (child->parent() != from)
                if (auto* hit = search(child, name)) return hit;
    return nullptr;
}

}  // namespace

QObject* Window::find(const QString& name) const {
    if (!window) return nullptr;
    if (auto* hit = search(window, name)) return hit;
    // Visual children are followed only from items, and the window is not one, so its content item
    // gets a search of its own.
    return search(window->contentItem(), name);
}

QQuickItem* Window::item(const QString& name) const { return qobject_cast<QQuickItem*>(find(name)); }

bool Window::shown(const QString& name) const {
    QObject* o = find(name);
    if (!o) return false;
    // An item can be visible in a different window, which does not count here. Objects that are
    // not items, such as popups, answer through their property, and one without it counts as
    // hidden.
    if (auto* i = qobject_cast<QQuickItem*>(o)) return i->isVisible() && i->window() == window;
    return o->property("visible").toBool();
}

bool Window::editorShown() const {
    const QObject* loader = find(QStringLiteral("editorLoader"));
    return loader && loader->property("status").toInt() == 1;  // Loader.Ready
}

QString Window::text(const QString& name) const {
    QObject* o = find(name);
    return o ? o->property("text").toString() : QString();
}

void Window::click(const QString& name, Qt::MouseButton button) {
    // A view that has just appeared is laid out on the next polish.
    settle();
    QQuickItem* i = item(name);
    QVERIFY2(i, qPrintable("no item " + name));
    QVERIFY2(i->isVisible(), qPrintable(name + " is not visible"));
    // As a person would, scrolls a control below or above the view into it first.
    for (QQuickItem* p = i->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content) break;
        // In the content's coordinates the item compares directly with contentY. In a view 300
        // high at contentY 0, an item from 350 to 380 sets contentY to 80, just enough to show its
        // lower edge.
        const QRectF r = i->mapRectToItem(content, QRectF(0, 0, i->width(), i->height()));
        const double y = p->property("contentY").toDouble(), h = p->height();
        if (r.top() < y) p->setProperty("contentY", r.top());
        else if (r.bottom() > y + h) p->setProperty("contentY", r.bottom() - h);
        settle();
        // Only the innermost flickable is scrolled.
        break;
    }
    // Worked out after the scrolling, which moves the item in the scene.
    const QPoint at = i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    QTest::mouseClick(window, button, Qt::NoModifier, at);
}

void Window::key(Qt::Key k, Qt::KeyboardModifiers modifiers) { QTest::keyClick(window, k, modifiers); }

void Window::settle() {
    window->contentItem()->polish();
    // Runs the events already waiting; grabbing the window then forces a frame to be drawn, and
    // its picture is dropped.
    QTest::qWait(0);
    (void)window->grabWindow();
}

void Window::resize(int width, int height) {
    window->resize(width, height);
    // The new size may reach the content item only after some events, so this retries until it
    // does.
    QTRY_COMPARE(window->contentItem()->width(), static_cast<qreal>(width));
    settle();
}

void Window::screenshot(const QString& name) {
    QDir().mkpath(QStringLiteral(ORVANA_SCREENSHOTS));
    const QImage picture = window->grabWindow();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(QStringLiteral(ORVANA_SCREENSHOTS "/%1.png").arg(name)));
}

}  // namespace orvana::testing
