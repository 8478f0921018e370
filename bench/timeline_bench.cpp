// The timeline's costs, on an hour-long video made here the first time
// (160×120 grey pictures, 48 kHz stereo AAC with a tone 3 s of every 4,
// kept under $TMPDIR/orvana-timeline-bench):
// - peaks: making the waveform peaks of its sound on one thread, against
//   the video's length (target: at most 0.02 of it);
// - draw: with 1 700 caption lines, 60 cuts and 300 shot changes, the
//   strip's paint() at zooms from the whole hour to a frame per pixel, and,
//   while the preview plays at each zoom, the window's frame gaps and the
//   main thread's processor time per frame with the strip shown and hidden
//   (targets: no gap over 20 ms from the strip, its share at most 4 ms);
// - drag: a caption block dragged on the strip while paused, a move every
//   16 ms: the time from each move to the next frame the player shows
//   (target: at most 50 ms).
// Offscreen with the software renderer, which draws on the main thread (a
// slower path than a desktop's GPU). Run: build/bench/timeline_bench [peaks | draw | drag]
#include "ui/inspector_support.h"
#include "ui/inspector/timeline_strip.h"

#include "support/process.h"
#include "support/words.h"
#include "video/waveform.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(Orvana_InspectorPlugin)

namespace {

using namespace orvana;
using namespace orvana::testing::ui;
namespace fs = std::filesystem;

constexpr double hour = 3600;

fs::path material() {
    const fs::path folder = fs::temp_directory_path() / "orvana-timeline-bench";
    const fs::path file = folder / "hour.mp4";
    if (fs::exists(file)) return file;
    fs::create_directories(folder);
    const fs::path part = folder / "hour.part.mp4";
    std::printf("making an hour of video in %s (once)…\n", folder.c_str());
    std::fflush(stdout);
    const auto r = orvana::testing::run(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=160x120:r=30:d=3600", "-f", "lavfi", "-i",
         "sine=frequency=220:sample_rate=48000:duration=3600", "-af",
         "volume='if(lt(mod(t\\,4)\\,3)\\,1\\,0.05)':eval=frame", "-c:v", "libx264", "-preset", "ultrafast", "-g", "60",
         "-c:a", "aac", "-ac", "2", "-b:a", "128k", "-shortest", "-f", "mp4", part.string()});
    if (r.status != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", r.err.c_str());
        std::exit(1);
    }
    fs::rename(part, file);
    return file;
}

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

struct Bench : ViewTest {
    void TestBody() override {}
    TimelineStrip* strip = nullptr;

    void peaks() {
        const fs::path video = material();
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = threadMs();
        const Waveform::Peaks p = Waveform::compute(video);
        const double seconds = clock.nsecsElapsed() / 1e9, cpu = (threadMs() - cpu0) / 1e3;
        std::printf("peaks of 60 min of sound: %.2f s (%.4f of its length; %.2f s of processor), %zu levels, %zu blocks\n",
                    seconds, seconds / hour, cpu, p.levels.size(), p.levels.empty() ? 0 : p.levels[0].low.size());
    }

    // The hour with 1 700 lines of four words, 60 cuts and 300 shot changes.
    void open() {
        Project p = ProjectStore::makeProject(material(), store.root(), false);
        const int count = 1700;
        const double gap = p.duration / count;
        for (int i = 0; i < count; ++i) {
            CaptionLine l;
            const double t = i * gap;
            for (int k = 0; k < 4; ++k)
                l.words.push_back(orvana::testing::word("word" + std::to_string(k), t + 0.4 * k, t + 0.4 * (k + 1)));
            p.lines.push_back(l);
        }
        for (int i = 0; i < 60; ++i) p.cuts.push_back(Cut{i * 60 + 30.0, i * 60 + 30.5, CutKind::pause});
        for (int i = 0; i < 300; ++i) p.camera.shots.push_back(CameraShot{i * 12.0, (i + 1) * 12.0, 0.1, {}, {}});
        store.add(p);
        auto services = EditorServices::installed();
        services.peaksRoot = library.path();  // made once, with the project
        EditorModel& m = setModel(std::make_unique<EditorModel>(p, store, services));
        QSignalSpy peaks(m.timeline(), &TimelinePart::peaksChanged);
        loadAndWait(m);
        while (!m.timeline()->peaks()) peaks.wait(waitMs * 10);
        show("timeline");
        window->resize(1600, 900);
        settle();
        strip = qobject_cast<TimelineStrip*>(item("timeline"));
    }

    struct Zoom {
        const char* name;
        double spp;
    };
    std::vector<Zoom> zooms() const {
        const double w = strip->width();
        return {{"whole hour", hour / w}, {"10 min", 600 / w}, {"1 min", 60 / w}, {"10 s", 10 / w},
                {"frame per pixel", model->timeline()->frameSeconds()}};
    }

    void draw() {
        open();
        std::printf("strip %.0f×%.0f px, %zu lines\n", strip->width(), strip->height(), model->project().lines.size());
        QImage image(QSize(static_cast<int>(strip->width()), static_cast<int>(strip->height())), QImage::Format_ARGB32_Premultiplied);
        for (const Zoom& z : zooms()) {
            strip->setSecondsPerPixel(z.spp);
            std::vector<double> ms;
            for (int i = 0; i < 40; ++i) {
                strip->setViewStart(hour * i / 40.0);
                QPainter painter(&image);
                QElapsedTimer clock;
                clock.start();
                strip->paint(&painter);
                ms.push_back(clock.nsecsElapsed() / 1e6);
            }
            std::printf("paint, %-16s median %5.2f ms, max %5.2f ms\n", z.name, percentile(ms, 0.5), percentile(ms, 1));
        }

        // Playing: the window's frames, with the strip shown and hidden.
        for (const Zoom& z : zooms()) {
            for (bool shown : {true, false}) {
                strip->parentItem()->setVisible(shown);
                strip->setSecondsPerPixel(z.spp);
                model->playback()->seek(1200);
                QTest::qWait(200);
                // The play head near the view's right end: the strip turns a
                // page (draws itself again) within the first second.
                strip->setViewStart(1200 + model->project().trimStart - 0.96 * strip->width() * strip->secondsPerPixel());
                QTest::qWait(100);
                int pages = 0;
                auto turned = QObject::connect(strip, &TimelineStrip::viewChanged, [&] { ++pages; });
                model->playback()->togglePlay();
                std::vector<double> gaps, cpu;
                QElapsedTimer clock;
                clock.start();
                double last = 0, lastCpu = threadMs();
                auto c = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] {
                    const double now = clock.nsecsElapsed() / 1e6, nowCpu = threadMs();
                    gaps.push_back(now - last);
                    cpu.push_back(nowCpu - lastCpu);
                    last = now;
                    lastCpu = nowCpu;
                });
                // The play head moves the strip's playhead line every report;
                // keep the window drawing every display frame as a desktop does.
                QTimer tick;
                QObject::connect(&tick, &QTimer::timeout, [&] { window->update(); });
                tick.start(16);
                QTest::qWait(4000);
                tick.stop();
                QObject::disconnect(c);
                QObject::disconnect(turned);
                model->playback()->togglePlay();
                if (!gaps.empty()) gaps.erase(gaps.begin()), cpu.erase(cpu.begin());
                std::printf("playing, %-16s strip %-6s %4zu frames, %d pages turned, gap max %5.1f ms (99%% %5.1f), main thread per frame median %5.2f ms, max %5.2f ms\n",
                            z.name, shown ? "shown" : "hidden", gaps.size(), pages, percentile(gaps, 1), percentile(gaps, 0.99),
                            percentile(cpu, 0.5), percentile(cpu, 1));
            }
        }
        strip->parentItem()->setVisible(true);
    }

    void drag() {
        open();
        strip->setSecondsPerPixel(60 / strip->width());
        model->playback()->seek(1230);
        QTest::qWait(300);
        strip->setViewStart(1200);
        settle();
        // The line at 1 230 s, dragged by its middle (in its third word,
        // away from the boundaries between words).
        const auto& lines = model->project().lines;
        const auto it = std::find_if(lines.begin(), lines.end(), [](const CaptionLine& l) { return l.end() > 1230; });
        const double mid = (it->start() + it->end()) / 2;
        // The play head at the line's last word, the caption on screen
        // whichever way the drag takes it.
        model->playback()->seek(it->end() - 0.1 - model->project().trimStart);
        QTest::qWait(300);
        const QPointF from(strip->xAt(mid + 0.2), (strip->blocksTop() + strip->height()) / 2);
        // Moves every 16 ms, as a mouse gives them; each move's delay is
        // until the first frame the player shows after it.
        QElapsedTimer clock;
        clock.start();
        std::vector<double> moves, frames, moveCpu;
        auto c = QObject::connect(model->playback()->player(), &PreviewPlayer::frameShown,
                                  [&] { frames.push_back(clock.nsecsElapsed() / 1e6); });
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::AltModifier, at(strip, from));
        for (int i = 1; i <= 60; ++i) {
            // Back and forth 7…12 px from the press a pixel a move: past the
            // drag threshold and inside the line's room before the next line,
            // so that every move changes the line.
            const QPointF p = from + QPointF(7 + (5 - std::abs(i % 10 - 5)), 0);
            const double t = clock.nsecsElapsed() / 1e6;
            const double cpu0 = threadMs();
            QTest::mouseEvent(QTest::MouseMove, window.get(), Qt::NoButton, Qt::AltModifier, at(strip, p));
            moveCpu.push_back(threadMs() - cpu0);
            moves.push_back(t);
            while (clock.nsecsElapsed() / 1e6 < t + 16) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        QTest::qWait(300);
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::AltModifier, at(strip, from));
        QObject::disconnect(c);
        std::vector<double> ms;
        int missed = 0;
        for (double t : moves) {
            const auto f = std::lower_bound(frames.begin(), frames.end(), t);
            if (f == frames.end() || *f - t > 200) ++missed;
            else ms.push_back(*f - t);
        }
        std::vector<double> between;
        for (std::size_t i = 1; i < frames.size(); ++i) between.push_back(frames[i] - frames[i - 1]);
        std::printf("drag on the strip, paused: frame shown after a move median %5.1f ms, 95%% %5.1f ms, max %5.1f ms; "
                    "%d of 60 moves without a frame within 200 ms; %zu frames, %5.1f ms apart (median); "
                    "the move's own work on the main thread median %4.1f ms, max %4.1f ms\n",
                    percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1), missed, frames.size(),
                    percentile(between, 0.5), percentile(moveCpu, 0.5), percentile(moveCpu, 1));
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    return orvana::testing::ui::viewMain(argc, argv, [&] {
        if (only.empty() || only == "peaks") Bench().peaks();
        if (only.empty() || only == "draw") Bench().draw();
        if (only.empty() || only == "drag") Bench().drag();
        return 0;
    });
}
