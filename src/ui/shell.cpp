#include "ui/shell.h"

#include "ui/accessibility.h"
#include "ui/appearance.h"
#include "ui/browser.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace orvana {

Appearance* applyLook(QGuiApplication& app) {
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    return new Appearance(app, QDBusConnection::sessionBus(), &app);
}

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, Browser& browser) {
    installAccessibility();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));  // where the inspector's module lives
    engine.setInitialProperties({{QStringLiteral("browser"), QVariant::fromValue(&browser)}});
    engine.load(QUrl(QStringLiteral("qrc:/Orvana/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // The controls' theme keeps the palette the application had when the
    // first window was made; a later window takes the look of now as a
    // change of it.
    if (window) {
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(window, &changed);
    }
    return window;
}

}  // namespace orvana
