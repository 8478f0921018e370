/*
 * Sets up the style and palette, then loads the QML main window around a browser owned elsewhere.
 */
#include "ui/shell.h"

#include "ui/accessibility.h"
#include "ui/browser.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace orvana {

void applyLook(QGuiApplication& app) {
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QPalette palette = QGuiApplication::palette();
    // The disabled group is left out, so it keeps the system's own highlight colours.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, accentColor);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    app.setPalette(palette);
}

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, Browser& browser) {
    installAccessibility();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));  // where the inspector's module lives
    // Must precede load(), which applies these to the root object as it is created. The window
    // gets a pointer, so browser has to outlive it.
    engine.setInitialProperties({{QStringLiteral("browser"), QVariant::fromValue(&browser)}});
    engine.load(QUrl(QStringLiteral("qrc:/Orvana/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    // Also null when the root object is not a window. The engine keeps ownership.
    return qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
}

}  // namespace orvana
