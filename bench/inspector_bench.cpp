// How the inspector's views keep up, in an offscreen window with the
// software renderer (a slower path than a desktop's GPU):
// - dragging the size slider and the caption position while paused: the
//   time from the last movement until the preview's captions were replaced
//   (previewRefreshed) and until the paused frame was drawn again
//   (frameShown), and the window's frames per second during the drag;
// - typing in a caption row with 600 lines: the main thread's time per
//   keystroke (the key event and the frame after it);
// - with 600 lines and the window showing one tab, the main thread's time
//   from an edit to the frame after it: a colour (the captions list and the
//   cuts have nothing to redo), and a line's text (the list's row).
// - with 600 lines, a word to check in each: F8 from the key to the word
//   selected in its row and its line playing, and the frame after it;
// - Replace All over 2 000 lines, each with a match, to the frame after it
//   (alone with the argument "replace");
// - with the argument "fonts": the font list of "More fonts…", from the
//   click on the menu item until the dialog's list holds every installed
//   family and has been drawn, and the catalogue call it starts from.
//   bench/font_list.sh runs it with 2 000 families installed.
// Run: build/bench/inspector_bench [fonts | replace]
#include "render/fonts.h"
#include "ui/inspector_support.h"
#include "ui/inspector/view_helper.h"

#include "support/words.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>

Q_IMPORT_QML_PLUGIN(Orvana_InspectorPlugin)

namespace {

using namespace orvana;
using namespace orvana::testing::ui;

struct Bench : ViewTest {
    void TestBody() override {}

    struct Drag {
        double refreshMs, frameMs, fps;
    };

    // Drags across `target` in steps one display frame apart, then waits
    // for the refresh and the redrawn frame.
    Drag drag(QQuickItem* target, bool vertical) {
        QSignalSpy refreshed(model->playback(), &PlaybackPart::previewRefreshed);
        QSignalSpy shown(model->playback()->player(), &PreviewPlayer::frameShown);
        int frames = 0;
        auto counting = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
        const double w = target->width(), h = target->height();
        const QPointF from = vertical ? QPointF(w / 2, h * 0.2) : QPointF(w * 0.1, h / 2);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, at(target, from));
        QElapsedTimer clock;
        clock.start();
        constexpr int steps = 40;
        for (int i = 1; i <= steps; ++i) {
            const double f = double(i) / steps;
            const QPointF p = vertical ? QPointF(w / 2, h * (0.2 + 0.6 * f)) : QPointF(w * (0.1 + 0.8 * f), h / 2);
            QTest::mouseMove(window.get(), at(target, p));
            QTest::qWait(16);
        }
        const double dragSeconds = clock.elapsed() / 1000.0;
        QObject::disconnect(counting);
        refreshed.clear();
        shown.clear();
        QElapsedTimer settle;
        settle.start();
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at(target, vertical ? QPointF(w / 2, h * 0.8) : QPointF(w * 0.9, h / 2)));
        Drag out{-1, -1, frames / dragSeconds};
        if (refreshed.wait(waitMs) || !refreshed.isEmpty()) out.refreshMs = settle.nsecsElapsed() / 1e6;
        // The paused player shows the refreshed captions only when the model seeks after a refresh.
        if (shown.wait(2000) || !shown.isEmpty()) out.frameMs = settle.nsecsElapsed() / 1e6;
        return out;
    }

    // A project of `count` lines 3 s apart, each the three `words` and its
    // number, 0.6 s a word.
    static Project manyLines(int count, const std::array<const char*, 3>& words) {
        Project p;
        p.duration = p.trimEnd = count * 3.0;
        for (int i = 0; i < count; ++i) {
            CaptionLine l;
            const double t = i * 3.0;
            for (int k = 0; k < 3; ++k) l.words.push_back(orvana::testing::word(words[k], t + 0.6 * k, t + 0.6 * (k + 1)));
            l.words.push_back(orvana::testing::word(std::to_string(i), t + 1.8, t + 2.4));
            p.lines.push_back(l);
        }
        return p;
    }

    // The font list: the catalogue as the window reads it, then the dialog.
    void fonts() {
        QElapsedTimer catalogue;
        catalogue.start();
        const auto families = FontCatalog::families();
        const double catalogueMs = catalogue.nsecsElapsed() / 1e6;
        std::printf("font catalogue:        %zu families in %.1f ms\n", families.size(), catalogueMs);
        QElapsedTimer qt;
        qt.start();
        const auto qtFamilies = QFontDatabase::families();
        std::printf("Qt's font database:    %lld families in %.1f ms\n", static_cast<long long>(qtFamilies.size()),
                    qt.nsecsElapsed() / 1e6);

        Project p = newProject({.seconds = 2});
        setModel(std::make_unique<EditorModel>(p, store));
        show("style");
        QTest::qWait(300);
        click(item("font"));
        QQuickItem* more = nullptr;
        if (!waitUntil([&] { return (more = findText(QString::fromUtf8("More fonts…"))) != nullptr; })) {
            std::printf("font list: the menu did not open\n");
            return;
        }
        int frames = 0;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
        QElapsedTimer clock;
        clock.start();
        click(more);
        QObject* dialog = find("fontsDialog");
        const bool opened = waitUntil([&] { return dialog && dialog->property("opened").toBool(); });
        std::printf("font dialog opened:    %s after %.1f ms\n", opened ? "yes" : "NO", clock.nsecsElapsed() / 1e6);
        QQuickItem* list = nullptr;
        const bool shown = waitUntil([&] {
            list = item("fontFamilies");
            return list && list->isVisible() && list->property("count").toInt() == int(families.size()) && frames > 0;
        });
        const double listMs = clock.nsecsElapsed() / 1e6;
        std::printf("font list shown:       %s after %.1f ms (%d families in the list)\n", shown ? "yes" : "NO", listMs,
                    list ? list->property("count").toInt() : 0);
        const QString search = "family 019";
        QElapsedTimer typing;
        typing.start();
        typeText(search);
        QCoreApplication::processEvents();
        std::printf("font list search:      \"%s\" narrowed it to %d, %.1f ms a keystroke\n", qPrintable(search),
                    list ? list->property("count").toInt() : 0, typing.nsecsElapsed() / 1e6 / search.size());
    }

    void run() {
        // A paused, loaded preview.
        Project p = newProject({.seconds = 4});
        CaptionLine line;
        line.words = {orvana::testing::word("drag", 0.2, 0.8), orvana::testing::word("me", 0.8, 1.6)};
        p.lines = {line};
        setModel(std::make_unique<EditorModel>(p, store));
        loadAndWait(*model);
        model->playback()->seek(0.5);
        show("style");
        QTest::qWait(300);
        for (int round = 0; round < 3; ++round) {
            Drag d = drag(item("size"), false);
            std::printf("size slider drag:      refreshed %6.1f ms, frame shown %6.1f ms after the last move; %5.1f fps while dragging\n",
                        d.refreshMs, d.frameMs, d.fps);
        }
        show("preview");
        QTest::qWait(300);
        for (int round = 0; round < 3; ++round) {
            Drag d = drag(item("preview"), true);
            std::printf("caption position drag: refreshed %6.1f ms, frame shown %6.1f ms after the last move; %5.1f fps while dragging\n",
                        d.refreshMs, d.frameMs, d.fps);
        }

        // 600 lines: a 30-minute video's captions.
        Project q = manyLines(600, {"words", "of", "line"});
        setModel(std::make_unique<EditorModel>(q, store));
        show("captions");
        click(item("line-0"));
        QTest::keyClick(window.get(), Qt::Key_End);
        std::vector<double> ms;
        const QString text = "and a few more words typed here";
        for (int round = 0; round < 3; ++round) {
            for (QChar c : text) {
                QElapsedTimer t;
                t.start();
                QTest::keyClick(window.get(), c.toLatin1());
                QCoreApplication::processEvents();  // the frame after the keystroke
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        std::sort(ms.begin(), ms.end());
        std::printf("typing with 600 lines: %zu keystrokes, median %.2f ms, 95th %.2f ms, max %.2f ms\n", ms.size(),
                    ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());

        // An edit and the frame after it, the captions tab shown: a colour,
        // then a line's text.
        auto editTimes = [&](const char* what, const std::function<void(int)>& edit) {
            std::vector<double> times;
            for (int i = 0; i < 40; ++i) {
                QElapsedTimer t;
                t.start();
                edit(i);
                QCoreApplication::processEvents();
                times.push_back(t.nsecsElapsed() / 1e6);
            }
            std::sort(times.begin(), times.end());
            std::printf("%-22s %zu edits, median %.2f ms, max %.2f ms\n", what, times.size(), times[times.size() / 2],
                        times.back());
        };
        editTimes("colour edit, captions:", [&](int i) { model->look()->setTextColor(QColor::fromRgb(200 + i, 10, 10)); });
        editTimes("line edit, captions:", [&](int i) { model->captions()->setText(QString("line edited %1").arg(i), 300); });
        show("style");
        QTest::qWait(300);
        editTimes("colour edit, style:", [&](int i) { model->look()->setTextColor(QColor::fromRgb(10, 200 + i, 10)); });
        editTimes("line edit, style:", [&](int i) { model->captions()->setText(QString("line edited again %1").arg(i), 300); });
        show("format");
        QTest::qWait(300);
        editTimes("colour edit, format:", [&](int i) { model->look()->setTextColor(QColor::fromRgb(10, 10, 200 + i)); });
        editTimes("line edit, format:", [&](int i) { model->captions()->setText(QString("line edited once more %1").arg(i), 300); });
        show("captions");
        QTest::qWait(300);

        // Scrolling the 600 rows: frames per second while flicking through them.
        QQuickItem* list = item("captionRows");
        int frames = 0;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
        QElapsedTimer clock;
        clock.start();
        const double end = list->property("contentHeight").toDouble() - list->height();
        for (int i = 0; i <= 120; ++i) {
            list->setProperty("contentY", end * i / 120);
            QTest::qWait(16);
        }
        std::printf("scrolling 600 rows:    %.1f fps, %d rows built\n", frames / (clock.elapsed() / 1000.0),
                    int(list->findChildren<QQuickItem*>().size()));

        // F8 through words to check, one a line: from the key to the word
        // selected in its row (scrolled into view), the line playing, and
        // the frame after it.
        Project r = q;
        for (std::size_t i = 0; i < r.lines.size(); ++i) r.lines[i].words[i % 4].confidence = 0.1;
        setModel(std::make_unique<EditorModel>(r, store));
        show("captions");
        QTest::qWait(300);
        std::vector<double> next;
        for (int i = 0; i < 60; ++i) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(window.get(), Qt::Key_F8, i % 3 == 2 ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::processEvents();
            next.push_back(t.nsecsElapsed() / 1e6);
        }
        QQuickItem* focused = window->activeFocusItem();
        const QString selected = focused ? focused->property("selectedText").toString() : QString();
        const bool playing = model->playback()->playing();
        model->pause();
        std::sort(next.begin(), next.end());
        std::printf("F8 to the next word:   %zu presses, median %.2f ms, max %.2f ms (\"%s\" selected in %s, %s)\n",
                    next.size(), next[next.size() / 2], next.back(), qPrintable(selected),
                    focused ? qPrintable(focused->objectName()) : "nothing", playing ? "playing" : "NOT PLAYING");
        replaceAll();
    }

    // Replace All over 2 000 lines, a match in each, the captions tab shown
    // with the find bar open: the main thread's time from the press to the
    // frame after it. Each round replaces back what the one before did;
    // the words keep their number, or the lines are rebuilt.
    void replaceAll() {
        Project r = manyLines(2000, {"the", "colour", "of"});
        setModel(std::make_unique<EditorModel>(r, store));
        show("captions");
        QTest::keyClick(window.get(), Qt::Key_H, Qt::ControlModifier);
        QCoreApplication::processEvents();
        FindPart& find = *model->captions()->find();
        struct Kind {
            const char* what;
            QString there, back;
        } kinds[] = {{"same words:", "colour", "color"}, {"words rebuilt:", "colour", "dark colour"}};
        for (const Kind& k : kinds) {
            std::vector<double> times;
            int replaced = 0;
            for (int i = 0; i < 10; ++i) {
                find.setQuery(i % 2 ? k.back : k.there);
                find.setReplacement(i % 2 ? k.there : k.back);
                QCoreApplication::processEvents();
                replaced = find.count();
                QElapsedTimer t;
                t.start();
                find.replaceAll();
                QCoreApplication::processEvents();  // the frame after the press
                times.push_back(t.nsecsElapsed() / 1e6);
            }
            std::sort(times.begin(), times.end());
            std::printf("replace all, 2000 lines, %-15s %d replaced, median %.2f ms, max %.2f ms (%s)\n", k.what, replaced,
                        times[times.size() / 2], times.back(), qPrintable(find.info()));
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    return viewMain(argc, argv, [only] {
        Bench b;
        if (only == "fonts") b.fonts();
        else if (only == "replace") b.replaceAll();
        else b.run();
        for (const auto& w : takeWarnings()) std::printf("QML warning: %s\n", w.c_str());
        return 0;
    });
}
