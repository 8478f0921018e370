// orvana: the window. `orvana [--library DIR] [VIDEO]`.
#include "library/store.h"
#include "editor/app_settings.h"
#include "editor/editor_model.h"
#include "model/cache_budget.h"
#include "editor/export_controller.h"
#include "ui/browser.h"
#include "ui/editor_session.h"
#include "ui/instance_gate.h"
#include "ui/language.h"
#include "ui/shell.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

Q_IMPORT_QML_PLUGIN(OrvanaPlugin)
Q_IMPORT_QML_PLUGIN(Orvana_InspectorPlugin)

namespace {

bool hasDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// ORVANA_TIMING=1 prints when the first frame was shown, every frame gap
// over 50 ms, every stretch over 50 ms in which the main thread ran no
// event (a frame gap without one is the render thread's), and how long an opened project took to its first preview
// frame; ORVANA_TIMING=quit also quits after the first frame, or once the
// project imported from the video given on the command line showed its
// first preview frame (or the import failed) and the next frames were
// drawn. For bench/window_timing.sh.
void watchFrames(QQuickWindow* window, orvana::Browser* browser, const QElapsedTimer* sinceMain, bool quit,
                 bool waitForImport) {
    struct Log {
        qint64 last = -1;
        qint64 longest = 0;
        qint64 importStart = -1;
        int importFrames = 0;
        qint64 importLongest = 0;
        int framesAfterImport = -1;
    };
    auto log = std::make_shared<Log>();
    if (!waitForImport) log->framesAfterImport = 0;
    QObject::connect(browser, &orvana::Browser::copyingChanged, window, [=] {
        if (browser->copying()) log->importStart = sinceMain->elapsed();
    });
    QObject::connect(browser, &orvana::Browser::importFinished, window, [=](bool ok) {
        std::fprintf(stderr, "orvana: import took %lld ms; %d frames drawn meanwhile, longest gap %lld ms\n",
                     static_cast<long long>(sinceMain->elapsed() - log->importStart), log->importFrames,
                     static_cast<long long>(log->importLongest));
        if (!ok) log->framesAfterImport = 0;
    });
    // From choosing a project to its first preview frame at the sink.
    QObject::connect(browser, &orvana::Browser::editorChanged, window, [=] {
        orvana::EditorSession* session = browser->editor();
        if (!session) return;
        const qint64 chosen = sinceMain->elapsed();
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(session->model()->playback()->player(), &orvana::PreviewPlayer::frameShown, window, [=] {
            std::fprintf(stderr, "orvana: first preview frame %lld ms after opening the project\n",
                         static_cast<long long>(sinceMain->elapsed() - chosen));
            if (log->framesAfterImport < 0) log->framesAfterImport = 0;
            QObject::disconnect(*once);
        });
    });
    // A timer that should fire every 10 ms: a late tick is a busy main thread.
    auto ticks = new QTimer(window);
    ticks->setTimerType(Qt::PreciseTimer);
    ticks->setInterval(10);
    QObject::connect(ticks, &QTimer::timeout, window, [=, last = sinceMain->elapsed()]() mutable {
        const qint64 now = sinceMain->elapsed();
        if (now - last > 50)
            std::fprintf(stderr, "orvana: main thread busy %lld ms, until %lld ms after main\n",
                         static_cast<long long>(now - last - 10), static_cast<long long>(now));
        last = now;
    });
    ticks->start();
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        const qint64 now = sinceMain->elapsed();
        if (log->last < 0) {
            std::fprintf(stderr, "orvana: first frame %lld ms after main, at %lld ms since the epoch\n",
                         static_cast<long long>(now),
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        } else {
            const qint64 gap = now - log->last;
            if (gap > 50) std::fprintf(stderr, "orvana: frame gap %lld ms%s\n", static_cast<long long>(gap),
                                       browser->copying() ? " (importing)" : "");
            log->longest = std::max(log->longest, gap);
            if (browser->copying() && log->importStart >= 0) {
                ++log->importFrames;
                log->importLongest = std::max(log->importLongest, gap);
            }
        }
        log->last = now;
        if (log->framesAfterImport >= 0) ++log->framesAfterImport;
        if (quit && log->framesAfterImport == 3) {
            std::fprintf(stderr, "orvana: longest frame gap %lld ms\n", static_cast<long long>(log->longest));
            QCoreApplication::quit();
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (!hasDisplay()) {
        std::fputs("orvana: there is no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "use orvana-cli for the same work without a window, e.g. `orvana-cli --help`.\n",
                   stderr);
        return 1;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvana"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ORVANA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANA_APP_ID));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Orvana/icons/orvana.svg")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Animated, word-timed captions for videos."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption library(QStringLiteral("library"), QStringLiteral("Use DIR as the projects folder."),
                               QStringLiteral("DIR"));
    parser.addOption(library);
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("A video to make a new project from."),
                                 QStringLiteral("[VIDEO]"));
    parser.process(app);
    // After the command line, whose messages stay English.
    orvana::installTranslations(app);

    std::optional<std::filesystem::path> root;
    if (parser.isSet(library)) root = std::filesystem::absolute(parser.value(library).toStdString());
    // What a file manager's "Open With" passes: a path, or a file:// URL.
    QStringList videos;
    for (const QString& v : parser.positionalArguments())
        videos.push_back(QUrl::fromUserInput(v, QDir::currentPath(), QUrl::AssumeLocalFile).toString());
    // A window on these projects is open already: it takes the video.
    orvana::InstanceGate gate(root.value_or(orvana::ProjectStore::defaultRoot()));
    if (!gate.first() && gate.handOver(videos.mid(0, 1))) return 0;
    orvana::ProjectStore store(root);
    // Made before the browser, which it outlives.
    orvana::PreviewMediaQueue previewMedia;
    // The cache's budget as the user chose it in Settings, from now on.
    auto chosenBudget = [&previewMedia] {
        previewMedia.setBudget(std::uint64_t(orvana::AppSettings().cacheBudget()) * orvana::CacheBudget::gigabyte);
    };
    chosenBudget();
    QObject::connect(&orvana::AppSettings::changes(), &orvana::AppSettings::cacheBudgetChanged, &previewMedia,
                     [&previewMedia, chosenBudget] {
                         chosenBudget();
                         previewMedia.measure();
                     });

    // Made before the browser, which it outlives; stopped and joined when
    // main returns, leaving the old voice profile whole.
    orvana::VoiceTraining voiceTraining;

    orvana::Browser browser(store, orvana::ExportController::defaultFolder());
    browser.setVoiceTraining(&voiceTraining);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &browser, &orvana::Browser::closeEditor);
    browser.setPreviewMedia(&previewMedia);

    orvana::applyLook(app);
    QQmlApplicationEngine engine;
    QQuickWindow* window = orvana::loadMainWindow(engine, browser);
    if (!window) return 1;

    const QByteArray timing = qgetenv("ORVANA_TIMING");
    if (!timing.isEmpty()) watchFrames(window, &browser, &sinceMain, timing == "quit", !videos.isEmpty());

    if (!videos.isEmpty()) {
        // Imported once the window shows, so "Copying the video…" is seen.
        const QUrl url(videos.front());
        QObject::connect(window, &QQuickWindow::frameSwapped, &browser,
                         [&browser, url] { browser.importVideo(url); }, Qt::SingleShotConnection);
    }
    // Videos another start was given come here, and so does the window.
    QObject::connect(&gate, &orvana::InstanceGate::opened, window, [&browser, window](const QStringList& urls) {
        if (!urls.isEmpty()) browser.importVideo(QUrl(urls.front()));
        window->show();
        window->raise();
        window->requestActivate();
    });
    if (qEnvironmentVariableIsSet("ORVANA_TIMING"))
        std::fprintf(stderr, "orvana: window loaded %lld ms after main\n", static_cast<long long>(sinceMain.elapsed()));
    return app.exec();
}
