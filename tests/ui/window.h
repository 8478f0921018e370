// The real main window on a temporary library, for driving it the way a
// person does: items found by objectName, mouse clicks and keys through
// Qt Test. Any warning printed while a window lives fails the test.
#pragma once

#include "library/store.h"
#include "support/process.h"
#include "ui/browser.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>

namespace orvana::testing {

// Collects every warning from now on (and still prints it). Qt Test puts
// its own handler in place when a test class starts, so each class calls
// this in initTestCase.
void catchWarnings();
// Fails the running test with the warnings collected since the last call.
void expectNoWarnings();

class Window {
    TempDir library_;
    TempDir temp_;

public:
    // `beforeLoading` sees the exports folder before the window loads.
    explicit Window(const std::function<void(const std::filesystem::path& exports)>& beforeLoading = {});
    ~Window();

    [[nodiscard]] std::filesystem::path root() const { return library_.path(); }
    [[nodiscard]] std::filesystem::path exportsFolder() const { return std::filesystem::path(temp_.path()) / "Exports"; }
    ProjectStore store;
    Browser browser;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    // The object with this objectName anywhere in the window (items, popups,
    // delegates), or null.
    [[nodiscard]] QObject* find(const QString& name) const;
    [[nodiscard]] QQuickItem* item(const QString& name) const;
    // Visible and inside a visible parent chain.
    [[nodiscard]] bool shown(const QString& name) const;
    // The open project's screen is made (it is built over several frames).
    [[nodiscard]] bool editorShown() const;
    [[nodiscard]] QString text(const QString& name) const;
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Lets the window lay out and draw once.
    void settle();
    // Resizes the window and waits for the layout.
    void resize(int width, int height);
    // Saves the window's picture as build/screenshots/<name>.png.
    void screenshot(const QString& name);
};

}  // namespace orvana::testing
