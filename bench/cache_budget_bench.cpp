// The cache budget's cost before each preview copy: scanning a cache
// folder of many projects' files (on the worker thread), planning what to
// remove among them, and the look at a growing copy made a few times a
// second (its folder's size and the disk's free bytes).
// Run: build/bench/cache_budget_bench
#include "model/cache_budget.h"
#include "model/uuid.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace orvana;
namespace fs = std::filesystem;

// A cache of `projects` projects, each with a preview copy, its record and
// peaks, and an opened stamp; made once per size.
fs::path cacheOf(int projects) {
    const fs::path root = fs::temp_directory_path() / ("orv-cache-bench-" + std::to_string(projects));
    if (fs::exists(root / "done")) return root;
    fs::remove_all(root);
    for (int i = 0; i < projects; ++i) {
        const std::string id = Uuid::random().text();
        fs::create_directories(root / "Preview" / id);
        fs::create_directories(root / "Peaks" / id);
        std::ofstream(root / "Preview" / id / "preview.mp4") << std::string(4096 * (1 + i % 7), 'v');
        std::ofstream(root / "Preview" / id / "source.json") << "{}";
        std::ofstream(root / "Peaks" / id / "peaks") << std::string(2048, 'p');
        CacheBudget::markOpened(root, id);
    }
    std::ofstream(root / "done") << "";
    return root;
}

void Scan(benchmark::State& state) {
    const fs::path root = cacheOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CacheBudget::scan(root));
}
BENCHMARK(Scan)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void Plan(benchmark::State& state) {
    CacheBudget::Contents c;
    for (int i = 0; i < state.range(0); ++i)
        c.projects.push_back({Uuid::random().text(), std::uint64_t(1 + i % 13) << 30, (i * 7919) % 100000, {}});
    const std::set<std::string> keep{c.projects.front().project};
    for (auto _ : state)
        benchmark::DoNotOptimize(CacheBudget::plan(c, 8 * CacheBudget::gigabyte, 20 * CacheBudget::gigabyte,
                                                   5 * CacheBudget::gigabyte, keep));
}
BENCHMARK(Plan)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What the queue looks at while a copy grows.
void GrowingCopy(benchmark::State& state) {
    const fs::path root = cacheOf(10);
    fs::path folder;
    for (const auto& e : fs::directory_iterator(root / "Preview")) folder = e.path();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CacheBudget::bytesUnder(folder));
        benchmark::DoNotOptimize(CacheBudget::freeBytes(root));
    }
}
BENCHMARK(GrowingCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
