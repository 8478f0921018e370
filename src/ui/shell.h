// The application shell: the look (a desktop Quick Controls style carrying
// the accent colour) and the main window over a browser. The entry point and
// the window tests both go through here, so tests drive the real window.
#pragma once

#include <QColor>

class QGuiApplication;
class QQmlApplicationEngine;
class QQuickWindow;

namespace orvana {

class Appearance;
class Browser;

// The colour of selections, prominent buttons and progress.
inline const QColor accentColor{0x5b, 0x4c, 0xdb};

// Chooses the Fusion style and the light or dark palette with the accent
// (ui/appearance.h), kept up to date by the returned object, which the
// application owns. Call once, before any QML is loaded.
Appearance* applyLook(QGuiApplication& app);

// Loads the main window with `browser` as its state, its items reported to
// screen readers as installAccessibility() says. Returns it, or null
// when the QML could not be loaded (the engine has printed why).
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, Browser& browser);

}  // namespace orvana
