// Caption drawing cost per frame: four-word lines drawn onto a full HD
// vertical canvas (export) and onto the 720-pixel preview canvas, for every
// style. Time runs forward at 30 frames per second through a long run of
// different lines, as in an export: animations, typing and highlights
// change from frame to frame and every line brings new words to shape and
// rasterise. Targets: under 2 ms per frame at 1080×1920 and under 1 ms at
// 720×1280, on one core.
//
// The *RightToLeft runs draw Hebrew lines, Arabic lines and Arabic lines
// with an English name in them, in fonts that lack both scripts, so every
// line goes through the bidirectional algorithm and the fallback fonts.
// Target: no slower than 1.2× the English lines' figure before right-to-left
// text was laid out.
#include "model/text.h"
#include "render/painter.h"
#include "support/words.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

using namespace orvana;
using orvana::testing::word;

namespace {

// Four words of a right-to-left line, by line: Hebrew, Arabic, and Arabic
// with an English name (which keeps its left-to-right order).
std::vector<std::string> rightToLeftWords(std::size_t line) {
    static const char* hebrew[] = {"שלום", "לכולם", "היום", "אנחנו", "הולכים", "לים", "ביחד", "עם", "חברים",
                                   "טובים", "מאוד", "יפה", "כאן", "בבוקר", "קפה", "חם!"};
    static const char* arabic[] = {"مرحبا", "بكم", "اليوم", "نذهب", "إلى", "البحر", "مع", "الأصدقاء", "جميل",
                                   "جدا", "هنا", "في", "الصباح", "قهوة", "ساخنة", "شكرا،"};
    static const char* names[] = {"John", "Smith", "Paris", "Anna", "Berlin", "Tom"};
    std::vector<std::string> out;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = (line * 4 + k) % 16;
        switch (line % 3) {
        case 0: out.emplace_back(hebrew[at]); break;
        case 1: out.emplace_back(arabic[at]); break;
        default: out.emplace_back(k == 1 || k == 2 ? names[(line + k) % 6] : arabic[at]); break;
        }
    }
    return out;
}

RenderScene longRun(StyleKind kind, bool rightToLeft = false) {
    RenderScene scene;
    scene.style = CaptionStyle::preset(kind);
    // A line every 2 s, 1.6 s of speech; one emphasised word in each.
    static const char* vocabulary[] = {
        "This", "is", "really", "good", "we", "made", "it", "happen", "every", "single", "day", "and",
        "nobody", "saw", "coming", "look", "at", "that", "view", "from", "the", "top", "of", "mountain",
        "honestly", "best", "trip", "ever", "you", "need", "to", "try", "coffee", "here", "wait", "for",
        "sunset", "right", "now", "moment", "people", "always", "ask", "me", "how", "started", "simple",
        "answer", "just", "begin", "today", "tomorrow", "never", "comes", "believe", "yourself", "okay",
        "let's", "go", "again", "one", "more", "time", "louder", "please", "thank", "so", "much", "watching",
        "subscribe", "follow", "part", "two", "coming", "soon", "stay", "tuned", "friends", "love", "this",
        "song", "dance", "with", "lights", "city", "night", "morning", "routine", "healthy", "breakfast",
        "quick", "easy", "recipe", "minutes", "only", "wow"};
    constexpr std::size_t vocabularySize = sizeof vocabulary / sizeof *vocabulary;
    for (std::size_t i = 0; i < 200; ++i) {
        CaptionLine line;
        const auto rtl = rightToLeft ? rightToLeftWords(i) : std::vector<std::string>{};
        for (std::size_t k = 0; k < 4; ++k) {
            double start = 2.0 * static_cast<double>(i) + 0.4 * static_cast<double>(k);
            std::string text = rightToLeft ? rtl[k] : vocabulary[(i * 4 + k) % vocabularySize];
            if (scene.style.uppercase) text = text::uppercased(text);
            line.words.push_back(word(text, start, start + 0.4, k == 2));
        }
        scene.lines.push_back(std::move(line));
    }

    return scene;
}

// Draws frames at the times `timeOf(n)` gives for the n-th frame. With
// `fresh`, the painter's caches start empty again after every pass through
// the 200 lines (fonts are resolved again outside the timing).
template <class TimeOf>
void drawFrames(benchmark::State& state, TimeOf timeOf, bool fresh = false, bool rightToLeft = false) {
    const StyleKind kind = allStyleKinds[static_cast<std::size_t>(state.range(0))];
    const int shortSide = static_cast<int>(state.range(1));
    const int w = shortSide, h = shortSide * 16 / 9;
    const RenderScene scene = longRun(kind, rightToLeft);

    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(frame);
    cairo_set_source_rgb(cr, 0.4, 0.45, 0.5);
    cairo_paint(cr);

    // A painter whose fonts are loaded, as in a running application.
    auto warmPainter = [&] {
        auto p = std::make_unique<CaptionPainter>();
        (void)p->layout(scene.lines.back().words, scene.style, {double(w), double(h)});
        return p;
    };
    auto painter = warmPainter();
    int n = 0;
    for (auto _ : state) {
        if (fresh && n > 0 && n % 200 == 0) {
            state.PauseTiming();
            painter = warmPainter();
            state.ResumeTiming();
        }
        painter->draw(cr, {double(w), double(h)}, scene, timeOf(n++));
    }
    cairo_surface_flush(frame);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(frame));
    cairo_destroy(cr);
    cairo_surface_destroy(frame);
    state.SetLabel(std::string(rawText(kind)) + " " + std::to_string(w) + "x" + std::to_string(h));
}

// An export: 30 frames per second straight through the lines.
void drawLine(benchmark::State& state) {
    drawFrames(state, [](int n) { return (n % 12000) / 30.0; });
}

// The worst frame: every frame shows a line never drawn before, all four
// words on screen and the last one being spoken, so every word is shaped
// and rasterised afresh.
void drawNewLine(benchmark::State& state) {
    drawFrames(state, [](int n) { return 2.0 * (n % 200) + 1.3; }, true);
}

void drawLineRightToLeft(benchmark::State& state) {
    drawFrames(state, [](int n) { return (n % 12000) / 30.0; }, false, true);
}

void drawNewLineRightToLeft(benchmark::State& state) {
    drawFrames(state, [](int n) { return 2.0 * (n % 200) + 1.3; }, true, true);
}

void allStyles(benchmark::internal::Benchmark* b) {
    for (int side : {1080, 720})
        for (int k = 0; k < static_cast<int>(allStyleKinds.size()); ++k) b->Args({k, side});
}

}  // namespace

BENCHMARK(drawLine)->Apply(allStyles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(drawNewLine)->Apply(allStyles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(drawLineRightToLeft)->Apply(allStyles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(drawNewLineRightToLeft)
    ->Apply(allStyles)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
