// Composing one frame: a 1920×1080 decoded picture (YUV 4:2:0, as decoders
// give it) placed on a vertical canvas with the blurred backdrop and a
// karaoke caption, at the preview's size (720×1280; target under 6 ms on
// one core) and at export size (1080×1920). Also fit, which skips the
// backdrop, to show what the backdrop costs. The export composes straight
// into the encoder's 4:2:0 planes (`_yuv`); `_bgra_to_yuv` is the same frame
// composed in BGRA and converted, as the preview composes it.
#include "render/compositor.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace orvana;

namespace {

struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// A busy picture, so that scaling does real work.
std::unique_ptr<AVFrame, FrameFreer> picture() {
    std::unique_ptr<AVFrame, FrameFreer> f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 1920;
    f->height = 1080;
    av_frame_get_buffer(f.get(), 0);
    for (int p = 0; p < 3; ++p) {
        int w = p ? 960 : 1920, h = p ? 540 : 1080;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>((x * 7 + y * 3 + p * 50 + (x * y) / 97) & 255);
    }
    return f;
}

enum class Target { bgra, bgraToYuv, yuv };

void compose(benchmark::State& state, int width, int height, FillMode fill, Target target = Target::bgra) {
    auto source = picture();
    source->colorspace = AVCOL_SPC_BT709;
    Project project;
    project.duration = 10;
    project.trimEnd = 10;
    project.fill = fill;
    CaptionLine line;
    const char* words[] = {"This", "is", "really", "good"};
    for (int i = 0; i < 4; ++i) {
        Word w;
        w.text = words[i];
        w.start = 0.4 * i;
        w.end = w.start + 0.4;
        line.words.push_back(w);
    }
    project.lines.push_back(line);
    const CaptionInstruction instruction(RenderScene(project), Orientation::up);
    CaptionCompositor compositor;
    PixelBuffer out;
    out.resize(width, height);
    std::vector<std::uint8_t> planes(static_cast<std::size_t>(width) * height * 3 / 2 + 64);
    YuvView yuv;
    yuv.width = width;
    yuv.height = height;
    yuv.planes[0] = planes.data();
    yuv.planes[1] = yuv.planes[0] + static_cast<std::ptrdiff_t>(width) * height;
    yuv.planes[2] = yuv.planes[1] + static_cast<std::ptrdiff_t>(width / 2) * (height / 2);
    yuv.strides[0] = width;
    yuv.strides[1] = yuv.strides[2] = width / 2;
    double t = 0;
    for (auto _ : state) {
        if (target == Target::yuv) {
            compositor.render(yuv, source.get(), instruction, t);
        } else {
            compositor.render(out.view(), source.get(), instruction, t);
            if (target == Target::bgraToYuv) toYuv420(out.view(), yuv.planes, yuv.strides);
        }
        t = t >= 1.6 ? 0 : t + 1.0 / 30;
        benchmark::DoNotOptimize(out.pixels.data());
        benchmark::DoNotOptimize(planes.data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(compose, preview_blur, 720, 1280, FillMode::blur)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compose, export_blur, 1080, 1920, FillMode::blur)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compose, export_fit, 1080, 1920, FillMode::fit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compose, export_blur_bgra_to_yuv, 1080, 1920, FillMode::blur, Target::bgraToYuv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compose, export_blur_yuv, 1080, 1920, FillMode::blur, Target::yuv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compose, export_fit_bgra_to_yuv, 1080, 1920, FillMode::fit, Target::bgraToYuv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compose, export_fit_yuv, 1080, 1920, FillMode::fit, Target::yuv)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
