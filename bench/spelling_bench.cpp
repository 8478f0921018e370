// The main thread's share of marking misspelled words, on 2 000 caption
// lines of eight words (about one word in twenty misspelled, every fifth
// recognised word capitalised), after the dictionary has answered for
// their words: what an edit of one line costs the captions part
// (MarksAfterAnEdit: the words not asked yet, the misspelled ones, the
// rows told), and the same with every mark changing (MarksAllChanged). Off
// the main thread: asking the dictionary about every distinct word once
// (AskTheDictionary), and what it offers for the misspelled ones
// (Suggestions, per word). Target: under 50 ms on the main thread.
// Run: build/bench/spelling_bench
#include "editor/lines_model.h"
#include "editor/spelling_cache.h"
#include "model/spelling.h"
#include "speech/spelling.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

namespace {

using namespace orvana;

constexpr int lineCount = 2000;
constexpr int wordsPerLine = 8;

std::vector<std::string> dictionaryWords() {
    std::vector<std::string> out;
    std::ifstream in("/usr/share/dict/american-english");
    for (std::string w; std::getline(in, w);)
        if (w.find('\'') == std::string::npos && !w.empty() && std::islower(static_cast<unsigned char>(w[0])))
            out.push_back(w);
    return out;
}

std::vector<CaptionLine> someLines(unsigned seed) {
    static const std::vector<std::string> words = dictionaryWords();
    std::mt19937 random(seed);
    // Ordinary speech repeats words: most come from the commonest few thousand.
    std::uniform_int_distribution<std::size_t> common(0, std::min<std::size_t>(words.size(), 4000) - 1);
    std::uniform_int_distribution<std::size_t> any(0, words.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<CaptionLine> lines(lineCount);
    double t = 0;
    for (CaptionLine& line : lines)
        for (int i = 0; i < wordsPerLine; ++i) {
            Word w;
            w.text = percent(random) < 70 ? words[common(random) * (words.size() / 4000)] : words[any(random)];
            if (percent(random) < 5) std::swap(w.text[0], w.text[w.text.size() / 2]);  // a misspelling
            if (percent(random) < 20) w.text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w.text[0])));
            if (i == wordsPerLine - 1) w.text += ",";
            w.start = t;
            w.end = t += 0.3;
            w.confidence = 0.3 + 0.7 * percent(random) / 100.0;
            line.words.push_back(std::move(w));
        }
    return lines;
}

const Spelling::Dictionary& english() {
    static const auto d = Spelling::Dictionary::open("en-US");
    if (!d) std::abort();
    return *d;
}

// A cache that has every answer for the lines.
SpellingCache answered(const std::vector<CaptionLine>& lines, const Spelling::UserWords& words) {
    SpellingCache cache;
    std::vector<SpellingCache::Verdict> verdicts;
    for (const auto& form : cache.unasked(lines, words)) verdicts.push_back({form, english().known(form)});
    cache.take(verdicts);
    return cache;
}

void MarksAfterAnEdit(benchmark::State& state) {
    auto lines = someLines(1);
    const auto words = Spelling::userWords({"Dashwood", "Kubernetes cluster"});
    SpellingCache cache = answered(lines, words);
    CaptionLinesModel model;
    model.setLines(lines);
    std::size_t marked = 0;
    for (auto _ : state) {
        lines[lineCount / 2].words[3].text = "edited";
        auto unasked = cache.unasked(lines, words);
        benchmark::DoNotOptimize(unasked);
        auto misspelled = Spelling::misspelled(lines, words, [&](std::string_view w) { return cache.known(w); });
        marked = misspelled.size();
        model.setMisspelled(std::move(misspelled));
    }
    state.counters["misspelled"] = double(marked);
}
BENCHMARK(MarksAfterAnEdit)->Unit(benchmark::kMillisecond);

void MarksAllChanged(benchmark::State& state) {
    const auto lines = someLines(1);
    const auto words = Spelling::userWords({});
    SpellingCache cache = answered(lines, words);
    CaptionLinesModel model;
    model.setLines(lines);
    std::size_t rowsTold = 0;
    QObject::connect(&model, &CaptionLinesModel::dataChanged, [&] { ++rowsTold; });
    for (auto _ : state) {
        model.setMisspelled({});
        auto misspelled = Spelling::misspelled(lines, words, [&](std::string_view w) { return cache.known(w); });
        model.setMisspelled(std::move(misspelled));
    }
    state.counters["rows told"] = double(rowsTold) / double(state.iterations());
}
BENCHMARK(MarksAllChanged)->Unit(benchmark::kMillisecond);

void AskTheDictionary(benchmark::State& state) {
    const auto lines = someLines(2);
    const auto words = Spelling::userWords({});
    std::size_t asked = 0;
    for (auto _ : state) {
        SpellingCache cache;
        const auto forms = cache.unasked(lines, words);
        asked = forms.size();
        for (const auto& f : forms) benchmark::DoNotOptimize(english().known(f));
    }
    state.counters["distinct words"] = double(asked);
}
BENCHMARK(AskTheDictionary)->Unit(benchmark::kMillisecond);

void Suggestions(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(english().suggestions("recieve"));
}
BENCHMARK(Suggestions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the list model is a QObject
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
