// The sound of the kept pieces as runs of samples: which samples of the
// source each piece takes, and the short fades where two pieces meet so
// that a join does not click. The Splicer (splice.h) applies them to the
// samples, for the export's sound track and the preview's sound alike, so
// both cut and fade at the same samples. Pure.
#pragma once

#include "model/cuts.h"

#include <algorithm>
#include <vector>

namespace orvana::joins {

// Seconds of the fade on each side of a join.
inline constexpr double fade = 0.008;

// A piece in samples, counted from the source moment where the runs start.
struct Run {
    long long from = 0, to = 0;  // source samples [from, to)
    bool fadeIn = false, fadeOut = false;
    friend bool operator==(const Run&, const Run&) = default;
};

// The runs of `timeline` played from output second `from` on, at `rate`
// samples per second: sample 0 is the source moment that plays at `from`.
// Each piece takes as many samples as its output stretch, counted where
// the output puts it, so no rounding adds up over many pieces, and no
// source sample is taken twice. A piece fades in where it follows a join
// and out where a join follows it; the piece `from` falls in does not fade
// in.
[[nodiscard]] std::vector<Run> runs(const Cuts::Timeline& timeline, double rate, double from = 0);

// The source second where sample 0 of runs(timeline, rate, from) lies.
[[nodiscard]] double origin(const Cuts::Timeline& timeline, double from = 0);

// The gain of `sample` in `run`: rising from near 0 on the first sample
// after a join, falling to near 0 on the last one before it, else 1.
[[nodiscard]] inline double gain(const Run& run, long long sample, long long fadeSamples) {
    double g = 1;
    if (run.fadeIn) g = std::min(g, (static_cast<double>(sample - run.from) + 0.5) / static_cast<double>(fadeSamples));
    if (run.fadeOut) g = std::min(g, (static_cast<double>(run.to - sample) - 0.5) / static_cast<double>(fadeSamples));
    return g;
}

// Whether any sample of [at, at + count) in `run` is faded.
[[nodiscard]] inline bool fading(const Run& run, long long at, long long count, long long fadeSamples) {
    return (run.fadeIn && at < run.from + fadeSamples) || (run.fadeOut && at + count > run.to - fadeSamples);
}

}  // namespace orvana::joins
