// The preview player measured on real sources (made by bench/player.sh), as
// a user has it once the source's preview media exists: for play, seek and
// refresh the copy is made first (timed, and reported on a line of its own:
// "preview media: X s to make for Y s of video, Z MB per minute"), and the
// player reads its pictures from it; ORVANA_BENCH_SOURCE_ONLY=1 measures
// the player on the source itself instead.
//   player_bench play SOURCE     play the whole item at the 720×1280 preview
//                                canvas with blurred fill and karaoke captions;
//                                frames shown and skipped, CPU seconds per
//                                second of playing (getrusage), peak memory
//   player_bench seek SOURCE     exact seeks while paused to random moments:
//                                call → frame at the sink, median and 95th percentile
//   player_bench refresh SOURCE  a style change while paused (refresh, then a
//                                seek to the same time): call → redrawn frame
//   player_bench sync SOURCE     with an audio device: when each flash frame of
//                                a source that flashes on every beep reaches the
//                                sink, against the sound heard then
// Prints one line of figures per measurement.
#include "editor/preview_player.h"
#include "support/words.h"
#include "video/preview_media.h"

#include <QGuiApplication>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace orvana;
using Wall = std::chrono::steady_clock;

namespace {

RenderScene karaoke(double length, StyleKind kind = StyleKind::karaoke) {
    RenderScene scene;
    scene.fill = FillMode::blur;
    scene.style = CaptionStyle::preset(kind);
    const char* words[] = {"every", "word", "lights", "up", "as", "it", "is", "spoken"};
    for (double t = 0; t < length; t += 2) {
        CaptionLine line;
        for (int i = 0; i < 4; ++i)
            line.words.push_back(testing::word(words[(static_cast<int>(t) + i) % 8], t + i * 0.5, t + i * 0.5 + 0.45));
        scene.lines.push_back(line);
    }
    return scene;
}

PreviewPlayer::Overlay overlay(const VideoPipeline::PreparedVideo& v, StyleKind kind = StyleKind::karaoke) {
    const Size canvas = Reframe::canvasSize(Aspect::vertical, 720, transformedSize(v.info.naturalSize, v.info.transform));
    return {karaoke(v.end - v.start, kind), canvas, Reframe::orientation(v.info.transform)};
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The peak resident memory since the last resetPeakRss() (the kernel's
// high-water mark), in MB.
long maxRssMb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb < 0 ? -1 : kb / 1024;
}

// Starts the high-water mark again from what is resident now, so that
// making the preview media does not count as playing.
void resetPeakRss() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1) + 0.5)))];
}

// The preview media the player reads its pictures from; empty: the source.
std::filesystem::path pictures;

// Makes the source's preview media in a folder of its own, and says how
// long that took and how large it is.
bool makePreviewMedia(const VideoPipeline::PreparedVideo& v) {
    const auto folder = std::filesystem::temp_directory_path() / ("orvana-bench-preview-" + std::to_string(::getpid()));
    const auto start = Wall::now();
    try {
        PreviewMedia::make(v.source, folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preview media: %s\n", e.what());
        return false;
    }
    const double took = std::chrono::duration<double>(Wall::now() - start).count();
    pictures = PreviewMedia::file(folder);
    resetPeakRss();
    const double megabytes = static_cast<double>(std::filesystem::file_size(pictures)) / 1e6;
    std::printf("preview media: %.2f s to make for %.1f s of video, %.0f MB per minute\n", took, v.info.duration,
                megabytes * 60 / v.info.duration);
    return true;
}

void removePreviewMedia() {
    if (pictures.empty()) return;
    PreviewMedia::remove(pictures.parent_path());
}

// Sets the item and waits for its first frame; prints how long opening
// took, from probing the source (as the editor does first) to the frame at
// the sink.
bool load(PreviewPlayer& player, const VideoPipeline::PreparedVideo& v) {
    bool shown = false;
    Wall::time_point at;
    auto c = QObject::connect(&player, &PreviewPlayer::frameShown, [&] {
        if (!shown) at = Wall::now();
        shown = true;
    });
    const auto start = Wall::now();
    const auto item = VideoPipeline::prepare(v.source, v.start, v.end);
    player.replaceItem(item, overlay(item), pictures);
    bool ok = QTest::qWaitFor([&] { return shown; }, 30000);
    QObject::disconnect(c);
    if (ok) std::printf("open: first frame %.0f ms after opening\n", ms(at - start));
    return ok;
}

// Seconds from the call to the callback that says the frame reached the sink.
double timedSeek(PreviewPlayer& player, double t) {
    bool done = false;
    const auto start = Wall::now();
    Wall::time_point end;
    player.seek(t, [&](bool finished) {
        end = Wall::now();
        done = finished;
    });
    if (!QTest::qWaitFor([&] { return done; }, 30000)) return -1;
    return ms(end - start);
}

int play(PreviewPlayer& player, const VideoPipeline::PreparedVideo& v) {
    if (!load(player, v)) return 1;
    bool ended = false;
    QObject::connect(&player, &PreviewPlayer::reachedEnd, [&] { ended = true; });
    bool sound = false;
    QObject::connect(&player, &PreviewPlayer::frameShown, [&] { sound = sound || player.soundPlaying(); });
    const double cpu0 = cpuSeconds();
    const auto wall0 = Wall::now();
    player.play();
    if (!QTest::qWaitFor([&] { return ended; }, 600000)) return 1;
    const double wall = std::chrono::duration<double>(Wall::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("play: %.1f s of %.0fx%.0f at %.0fx%.0f: shown %lld, skipped %lld, wall %.2f s, "
                "CPU %.2f s per second of playing (%.0f%% of one core), sound %s, max RSS %ld MB\n",
                v.end - v.start, v.info.naturalSize.width, v.info.naturalSize.height, overlay(v).canvas.width,
                overlay(v).canvas.height, player.shownFrames(), player.skippedFrames(), wall, cpu / wall,
                100 * cpu / wall, sound ? "yes" : "no (wall clock)", maxRssMb());
    return 0;
}

int seek(PreviewPlayer& player, const VideoPipeline::PreparedVideo& v, bool refresh) {
    if (!load(player, v)) return 1;
    std::mt19937 random(42);
    std::uniform_real_distribution<double> moment(0, v.end - v.start);
    std::vector<double> times;
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < 40; ++i) {
        const double t = moment(random);
        if (refresh) {
            if (timedSeek(player, t) < 0) return 1;
            const auto start = Wall::now();
            bool done = false;
            Wall::time_point end;
            player.refresh(overlay(v, i % 2 ? StyleKind::boxed : StyleKind::pop));
            player.seek(player.currentTime(), [&](bool finished) {
                end = Wall::now();
                done = finished;
            });
            if (!QTest::qWaitFor([&] { return done; }, 30000)) return 1;
            times.push_back(ms(end - start));
        } else {
            const double took = timedSeek(player, t);
            if (took < 0) return 1;
            times.push_back(took);
        }
    }
    // Process CPU time over all of them (the decoder's threads included),
    // the honest figure on a busy machine; refreshes include their seeks.
    const double cpu = cpuSeconds() - cpu0;
    std::printf("%s: %zu times, median %.1f ms, 95th percentile %.1f ms, worst %.1f ms; CPU %.1f ms each\n",
                refresh ? "refresh (style change while paused, call to redrawn frame)" : "seek (paused, call to frame at sink)",
                times.size(), percentile(times, 0.5), percentile(times, 0.95), percentile(times, 1),
                1000 * cpu / static_cast<double>(times.size()));
    return 0;
}

// Plays a source that flashes white for 0.1 s on every whole second, with
// a beep at the same moments; for every flash frame, how far the player's
// clock (which follows the sound heard) is from the frame's own time when
// it reaches the sink. Played straight, then after a pause and a seek, and
// after a rate change and back.
int sync(PreviewPlayer& player, const VideoPipeline::PreparedVideo& v) {
    if (!load(player, v)) return 1;
    std::vector<double> gaps;
    bool sound = false;
    QObject::connect(&player, &PreviewPlayer::frameShown, [&](double t) {
        sound = sound || player.soundPlaying();
        const double into = t - std::floor(t + 1e-6);
        if (player.rate() == 1 && player.soundPlaying() && into < 1.0 / 30) gaps.push_back(1000 * (player.currentTime() - t));
    });
    bool ended = false;
    QObject::connect(&player, &PreviewPlayer::reachedEnd, [&] { ended = true; });
    auto playFor = [&](double seconds) { QTest::qWait(static_cast<int>(seconds * 1000)); };
    player.play();
    playFor(3.5);
    player.pause();
    playFor(0.5);
    timedSeek(player, 5.5);
    player.play();
    playFor(1.7);
    player.setRate(2);
    playFor(0.8);
    player.setRate(1);
    if (!QTest::qWaitFor([&] { return ended; }, 60000)) return 1;
    if (!sound) {
        std::printf("sync: no sound reached an audio device; nothing measured\n");
        return 0;
    }
    std::vector<double> magnitudes;
    for (double g : gaps) magnitudes.push_back(std::abs(g));
    std::printf("sync: %zu flashes, clock minus flash time: median %.1f ms, worst %.1f ms (",
                gaps.size(), percentile(gaps, 0.5), percentile(magnitudes, 1));
    for (double g : gaps) std::printf(" %.0f", g);
    std::printf(" )\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: player_bench play|seek|refresh SOURCE\n");
        return 2;
    }
    const std::string what = argv[1];
    const auto video = VideoPipeline::prepare(argv[2], 0, 1e9);
    if (what != "sync" && qEnvironmentVariableIntValue("ORVANA_BENCH_SOURCE_ONLY") == 0 && !makePreviewMedia(video))
        return 1;
    int status = 2;
    {
        QVideoSink sink;
        PreviewPlayer player;
        player.setVideoSink(&sink);
        if (what == "play") status = play(player, video);
        else if (what == "seek") status = seek(player, video, false);
        else if (what == "refresh") status = seek(player, video, true);
        else if (what == "sync") status = sync(player, video);
        else std::fprintf(stderr, "unknown measurement %s\n", what.c_str());
    }
    removePreviewMedia();
    return status;
}
