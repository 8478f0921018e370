// The real window with an hour's captions: a project of 1 700 lines over a
// 60-minute video (offscreen, software rendering, which draws on the main
// thread: a slower path than a desktop's GPU). Measures
// - opening it: from choosing the project until the captions list holds
//   every line, a frame has been drawn after that and the preview's first
//   picture is shown;
// - the main thread's longest stretch (the largest gap between the ticks of
//   a 2 ms timer) while scrolling the list through, jumping to its end,
//   typing in a row, undoing and redoing, changing the words per line,
//   playing (the list follows the play head) and switching tabs.
// Run: build/bench/hour_window [lines]
#include "fixtures/videos.h"
#include "support/process.h"
#include "support/words.h"
#include "ui/shell.h"
#include "window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

Q_IMPORT_QML_PLUGIN(OrvanaPlugin)
Q_IMPORT_QML_PLUGIN(Orvana_InspectorPlugin)

namespace {

using namespace orvana;
namespace fs = std::filesystem;

// The longest gap between the ticks of a fast timer on the main thread:
// how long the thread was away doing one thing.
class StretchProbe {
public:
    StretchProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    // Starts a new measure.
    void reset() {
        QCoreApplication::processEvents();
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
    }
    [[nodiscard]] double longestMs() const { return longest_ / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1, longest_ = 0;
};

Project hourProject(ProjectStore& store, int count) {
    // An hour of a small moving picture and a tone, two frames a second:
    // what the window does with the lines does not depend on the picture.
    const fs::path video = testing::video({.width = 320, .height = 240, .seconds = 3600, .fps = "2"});
    Project p = ProjectStore::makeProject(video, store.root(), false, "An hour");
    p.languageID = "en-US";
    const char* said[] = {"so", "what", "we", "found", "was", "that", "the", "people", "listening", "stayed"};
    const double step = 3600.0 / count;
    for (int i = 0; i < count; ++i) {
        CaptionLine l;
        const double t = i * step;
        for (int k = 0; k < 4; ++k) {
            Word w = testing::word(said[(i + k) % 10], t + 0.45 * k, t + 0.45 * (k + 1));
            w.confidence = (i + k) % 9 == 0 ? 0.2 : 0.9;
            l.words.push_back(w);
        }
        p.lines.push_back(l);
    }
    store.add(p);
    return p;
}

int run(int count) {
    testing::Window w;
    if (!w.window) return 1;
    const Project p = hourProject(w.store, count);
    StretchProbe probe;
    auto report = [&](const char* what) { std::printf("%-34s longest main-thread stretch %6.1f ms\n", what, probe.longestMs()); };

    // Opening: from the choice to a filled list drawn and the first picture.
    QElapsedTimer open;
    probe.reset();
    open.start();
    w.browser.select(QString::fromStdString(p.id.text()));
    bool pictured = false;
    QMetaObject::Connection shown;
    const bool listed = QTest::qWaitFor(
        [&] {
            if (w.browser.editor() && !shown)
                shown = QObject::connect(w.browser.editor()->model()->playback()->player(), &PreviewPlayer::frameShown,
                                         [&] { pictured = true; });
            QObject* rows = w.find("captionRows");
            return rows && rows->property("count").toInt() == count;
        },
        60000);
    const double listedMs = open.nsecsElapsed() / 1e6;
    int frames = 0;
    auto counting = QObject::connect(w.window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    const bool drawn = QTest::qWaitFor([&] { return frames > 0 && pictured; }, 60000);
    QObject::disconnect(counting);
    std::printf("open %d lines: list filled %s at %.0f ms, drawn and first picture %s at %.0f ms\n", count,
                listed ? "" : "NOT", listedMs, drawn ? "" : "NOT", open.nsecsElapsed() / 1e6);
    report("  while opening:");
    QTest::qWait(500);

    // Scrolling through the list a screen at a time, then to its end and back.
    auto* rows = qobject_cast<QQuickItem*>(w.find("captionRows"));
    if (!rows) return 1;
    const double end = rows->property("contentHeight").toDouble() - rows->height();
    probe.reset();
    for (int i = 0; i <= 120; ++i) {
        rows->setProperty("contentY", std::min(end, i * rows->height() / 2));
        QTest::qWait(16);
    }
    report("scrolling 120 half screens:");
    probe.reset();
    rows->setProperty("contentY", end);
    QTest::qWait(100);
    rows->setProperty("contentY", 0.0);
    QTest::qWait(100);
    report("jumping to the end and back:");

    // Typing at the end of a row's text, a key every 60 ms.
    QTest::qWait(200);
    auto* row = qobject_cast<QQuickItem*>(w.find("line-0"));
    if (!row) return 1;
    row->forceActiveFocus();
    QTest::keyClick(w.window, Qt::Key_End);
    probe.reset();
    for (QChar c : QStringLiteral("and a few more words typed here")) {
        QTest::keyClick(w.window, c.toLatin1());
        QTest::qWait(60);
    }
    report("typing in a row:");
    QTest::qWait(1200);  // the typing's merge window ends

    // Edits of the whole list then undone and redone, a key every 100 ms.
    auto* captions = w.browser.editor()->model()->captions();
    for (int i = 0; i < 5; ++i) {
        captions->shiftAll(i % 2 ? -0.05 : 0.05);
        QTest::qWait(50);
    }
    probe.reset();
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier);
        QTest::qWait(100);
    }
    report("undo, whole-list steps and typing:");
    probe.reset();
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::qWait(100);
    }
    report("redo:");

    // Words per line, which makes every line again, and back.
    probe.reset();
    for (int n : {3, 4, 3, 4}) {
        captions->setMaxWords(n);
        QTest::qWait(150);
    }
    report("words per line, four times:");

    // Playing for three seconds from a line in the middle: the list follows.
    auto* playback = w.browser.editor()->model()->playback();
    playback->seek(1800);
    QTest::qWait(300);
    probe.reset();
    playback->togglePlay();
    QTest::qWait(3000);
    playback->togglePlay();
    report("playing from the middle, 3 s:");

    // Switching tabs, a click every 300 ms.
    for (const char* tab : {"tab-style", "tab-format", "tab-export", "tab-captions"}) {
        double longest = 0;
        for (int round = 0; round < 3; ++round) {
            probe.reset();
            w.click(tab);
            QTest::qWait(300);
            longest = std::max(longest, probe.longestMs());
            w.click(tab == std::string("tab-captions") ? "tab-style" : "tab-captions");
            QTest::qWait(300);
        }
        std::printf("switching to %-21s longest main-thread stretch %6.1f ms\n", tab + 4, longest);
    }
    w.browser.closeEditor();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    orvana::testing::TempDir runtime, config, cache;
    fs::permissions(runtime.path(), fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    QGuiApplication app(argc, argv);
    orvana::applyLook(app);
    orvana::testing::catchWarnings();
    return run(argc > 1 ? std::atoi(argv[1]) : 1700);
}
