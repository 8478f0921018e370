// The window tests run headless (offscreen platform, software renderer) in
// the Fusion style the application uses, and fail on any warning: a QML
// type error or a missing module only ever shows as one.
#include "ui/language.h"
#include "ui/shell.h"
#include "window.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdlib>
#include <filesystem>

Q_IMPORT_QML_PLUGIN(OrvanaPlugin)
Q_IMPORT_QML_PLUGIN(Orvana_InspectorPlugin)

int runBrowserTests(int argc, char** argv);
int runEditorTests(int argc, char** argv);
namespace orvana::testing {
class EnglishLeft;
}
int runAccessibilityTests(int argc, char** argv, const orvana::testing::EnglishLeft* german);
int runLookTests(int argc, char** argv);
int runKeyboardTests(int argc, char** argv);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    orvana::testing::TempDir runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // The settings the window stores go to a folder of the run's own.
    orvana::testing::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    QGuiApplication app(argc, argv);
    orvana::applyLook(app);
    // In English whatever the machine's language; german_test.cpp runs the
    // window in German.
    orvana::installTranslations(app, QStringLiteral("en"));
    int failed = runBrowserTests(argc, argv);
    failed |= runEditorTests(argc, argv);
    failed |= runAccessibilityTests(argc, argv, nullptr);
    failed |= runLookTests(argc, argv);
    failed |= runKeyboardTests(argc, argv);
    return failed;
}
