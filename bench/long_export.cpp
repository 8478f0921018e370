// One export of a project at a chosen x264 preset, for bench/hour_jobs.sh:
// its peak memory comes from /usr/bin/time around it, and with
// --cancel-after SECONDS it is cancelled that far in and prints how long
// the export took to end after the request and whether any file was left.
// Usage: long_export PROJECT_DIR OUT.mp4 [--preset P] [--cancel-after SECONDS]
#include "library/store.h"
#include "model/error.h"
#include "video/export.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: long_export PROJECT_DIR OUT.mp4 [--preset P] [--cancel-after SECONDS]\n");
        return 2;
    }
    orvana::VideoPipeline::EncoderSettings settings;
    std::optional<double> cancelAfter;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--preset") == 0) settings.h264Preset = argv[i + 1];
        else if (std::strcmp(argv[i], "--cancel-after") == 0) cancelAfter = std::stod(argv[i + 1]);
    }
    const std::filesystem::path folder = argv[1], out = argv[2];
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    std::stop_source stop;
    Clock::time_point requested{};
    std::jthread canceller;
    if (cancelAfter)
        canceller = std::jthread([&](std::stop_token done) {
            while (!done.stop_requested() && Clock::now() - began < std::chrono::duration<double>(*cancelAfter))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done.stop_requested()) return;
            requested = Clock::now();
            stop.request_stop();
        });
    double last = -1;
    try {
        orvana::Project project = orvana::readProjectFile(folder / "project.json");
        orvana::VideoPipeline::exportVideo(
            project, folder / project.videoFile, out,
            [&](double f) {
                if (f - last >= 0.05 || f == 1) {
                    std::fprintf(stderr, "%.0f s: %.0f %%\n", std::chrono::duration<double>(Clock::now() - began).count(),
                                 f * 100);
                    last = f;
                }
            },
            stop.get_token(), settings);
    } catch (const orvana::Cancelled&) {
        const double took = std::chrono::duration<double>(Clock::now() - requested).count();
        std::printf("cancelled after %.1f s: ended %.3f s after the request; file left: %s\n", *cancelAfter, took,
                    std::filesystem::exists(out) ? "yes" : "no");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "long_export: %s\n", e.what());
        return 1;
    }
    std::printf("exported in %.1f s\n", std::chrono::duration<double>(Clock::now() - began).count());
    return 0;
}
