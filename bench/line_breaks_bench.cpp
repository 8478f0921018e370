// Cutting words into caption lines, as captions are made: group() alone
// beside groupReadably(), which moves the breaks as well, on 10 000 words
// (a talk of about an hour) at four words per line. Two texts: sentences
// of thirteen words with a comma in each, as recognition writes them, and a
// script without any punctuation, which is one stretch of lines from start
// to end. Target: groupReadably under 20 ms for either, so that making
// captions waits on the speech alone.
#include "model/builder.h"
#include "model/line_breaks.h"
#include "support/words.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace orvana;
using orvana::testing::word;

namespace {

std::vector<Word> talk(bool punctuated) {
    static const char* sentence[] = {"So", "we", "went", "down", "to", "the", "river,", "and", "my", "brother",
                                     "found", "a", "boat"};
    std::vector<Word> out;
    for (std::size_t i = 0; out.size() < 10000; ++i) {
        std::string text = sentence[i % 13];
        if (!punctuated && text.back() == ',') text.pop_back();
        if (punctuated && i % 13 == 12) text += ".";
        const double at = 0.3 * static_cast<double>(i);
        out.push_back(word(text, at, at + 0.25));
    }
    return out;
}

void Group(benchmark::State& state) {
    const auto words = talk(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(CaptionBuilder::group(words, 4));
}

void GroupReadably(benchmark::State& state) {
    const auto words = talk(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(CaptionBuilder::groupReadably(words, "en-US", 4));
}

}  // namespace

BENCHMARK(Group)->ArgName("punctuated")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupReadably)->ArgName("punctuated")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
