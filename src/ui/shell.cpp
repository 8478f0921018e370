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
    return qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
}

}  // namespace orvana
