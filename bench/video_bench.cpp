// Probing, sound extraction and project making on large files, each beside
// the command-line tool that does the same work. The files are made by
// bench/video.sh, which runs this program; see bench/README.md.
#include "library/store.h"
#include "video/pipeline.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace orvana;

namespace {

fs::path data() {
    const char* d = std::getenv("ORVANA_BENCH_DATA");
    return d ? d : "/tmp/orvana-bench";
}

void shell(benchmark::State& state, const std::string& command) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void probe(benchmark::State& state, fs::path file) {
    for (auto _ : state) benchmark::DoNotOptimize(VideoPipeline::info(file));
}

void extractAudio(benchmark::State& state, fs::path file) {
    for (auto _ : state) {
        fs::path wav = VideoPipeline::extractAudio(file);
        state.PauseTiming();
        fs::remove(wav);
        state.ResumeTiming();
    }
}

void ffmpegExtractAudio(benchmark::State& state, fs::path file) {
    fs::path wav = data() / "ffmpeg-audio.wav";
    for (auto _ : state) {
        shell(state, "ffmpeg -nostdin -loglevel error -y -i '" + file.string() +
                         "' -vn -ac 1 -ar 16000 -c:a pcm_s16le '" + wav.string() + "'");
    }
    fs::remove(wav);
}

// Copies land on the same disk as the source; written-back pages from one
// round are flushed before the next so that no round pays for another.
void makeProject(benchmark::State& state, fs::path file) {
    fs::path root = data() / "projects";
    for (auto _ : state) {
        Project p = ProjectStore::makeProject(file, root, false);
        state.PauseTiming();
        fs::remove_all(root);
        shell(state, "sync");
        state.ResumeTiming();
    }
}

void cpCommand(benchmark::State& state, fs::path file) {
    fs::path copy = data() / "cp-copy";
    for (auto _ : state) {
        shell(state, "cp '" + file.string() + "' '" + copy.string() + "'");
        state.PauseTiming();
        fs::remove(copy);
        shell(state, "sync");
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto add = [](const char* name, void (*f)(benchmark::State&, fs::path), const char* file) {
        fs::path path = data() / file;
        if (!fs::exists(path)) return;
        benchmark::RegisterBenchmark(name, f, path)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("Probe/one-hour.mp4", probe, "one-hour.mp4");
    add("ExtractAudio/ten-minutes.mp4", extractAudio, "ten-minutes.mp4");
    add("FfmpegCommand/ten-minutes.mp4", ffmpegExtractAudio, "ten-minutes.mp4");
    add("MakeProject/one-gigabyte.mkv", makeProject, "one-gigabyte.mkv");
    add("CpCommand/one-gigabyte.mkv", cpCommand, "one-gigabyte.mkv");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
