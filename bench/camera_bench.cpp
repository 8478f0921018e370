// The crop that follows whoever speaks is framed anew from the project
// whenever the preview is redrawn after a change of the lines (a word
// edited, a line given to another speaker), so it must stay cheap: an
// hour-long single shot of two faces at five pictures a second, and 400
// turns of two speakers. Planning the path (once, after the search) beside
// framing it for the turns and writing the project's camera path. Target:
// forTurns under 10 ms, so a redraw waits on nothing it can see.
#include "model/camera.h"
#include "model/speakers.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

using namespace orvana;

namespace {

constexpr double hour = 3600;

std::vector<SpeakerTurn> turns() {
    std::vector<SpeakerTurn> out;
    for (int i = 0; i * 9.0 < hour; ++i) out.push_back({i * 9.0 + 0.3, i * 9.0 + 8.7 - 3 * (i % 3 == 0), i % 2});
    return out;
}

std::vector<FaceSample> samples() {
    const auto spoken = turns();
    std::vector<FaceSample> out;
    std::size_t k = 0;
    for (int i = 0; i * 0.2 < hour; ++i) {
        const double t = i * 0.2;
        while (k + 1 < spoken.size() && spoken[k].end < t) ++k;
        const int speaking = spoken[k].start <= t && t < spoken[k].end ? spoken[k].speaker : -1;
        FaceSample s{t, {}};
        for (int f = 0; f < 2; ++f) {
            FaceBox b{0.15 + 0.6 * f + 0.004 * std::sin(t * 3 + f), 0.3, 0.08, 0.14};
            b.mouth = speaking == f ? (i % 3 ? 0.2 : 0.05) : 0.02;
            s.faces.push_back(b);
        }
        out.push_back(std::move(s));
    }
    return out;
}

void Plan(benchmark::State& state) {
    const auto found = samples();
    for (auto _ : state) benchmark::DoNotOptimize(Camera::plan(found, {}, 0, hour));
}

void ForTurns(benchmark::State& state) {
    const CameraPath path{true, Camera::plan(samples(), {}, 0, hour)};
    const auto spoken = turns();
    std::size_t shots = 0;
    for (auto _ : state) {
        const CameraPath framed = Camera::forTurns(path, spoken);
        shots = framed.shots.size();
        benchmark::DoNotOptimize(framed);
    }
    state.counters["shots"] = static_cast<double>(shots);  // one per face held
}

void Written(benchmark::State& state) {
    const CameraPath path{true, Camera::plan(samples(), {}, 0, hour)};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = toJson(path).dump(2);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
}

}  // namespace

BENCHMARK(Plan)->Unit(benchmark::kMillisecond);
BENCHMARK(ForTurns)->Unit(benchmark::kMillisecond);
BENCHMARK(Written)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
