// Finding who speaks when: the speaker turns of a recording's speech,
// found on this machine from the sound alone, for Speakers::assign
// (model/speakers.h) to give each caption word its speaker.
//
// The search listens only where the lines' words are spoken. It reads the
// cepstra the recogniser's own front end computes (in the worker program,
// features.h), cuts the speech where a likelihood test over sliding windows
// says the voice changes, gathers the pieces into voices by agglomerative
// clustering of full-covariance Gaussians with the Bayesian information
// criterion as the stopping rule, and then places the turns again frame by
// frame with a small Gaussian mixture per voice and a Viterbi pass that
// keeps turns at least a second long. Nothing is downloaded and no trained
// model of voices is needed: each recording's voices are learnt from it.
#pragma once

#include "model/caption.h"
#include "model/speakers.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

namespace orvana::SpeakerSearch {

struct Options {
    int count = 0;  // 0: find how many (1…Speakers::most); 1…6: that many at most
};

// The speaker turns (source seconds, sorted, not overlapping) of `media`'s sound where the
// lines' words are spoken; speaker numbers are the search's own (Speakers::assign renumbers).
// No speech, or one voice: turns of one speaker or none. Throws std::runtime_error with a plain
// message when the sound cannot be read; returns what it has soon after `stop`.
// `progress` (0…1) may be called from the calling thread.
// Safe to call from several threads at once; the work runs on the calling
// thread and in one worker process, which dies with it.
[[nodiscard]] std::vector<SpeakerTurn> find(const std::filesystem::path& media,
                                            const std::vector<CaptionLine>& lines,
                                            const Options& options, std::stop_token stop,
                                            const std::function<void(double)>& progress = {});

// The cepstra of the speech, as the search reads them: `width` numbers a
// frame, frames 10 ms apart, each stretch of speech starting at its own
// time. The part of find() after the sound is read, for tests and
// benchmarks that bring their own cepstra.
struct Cepstra {
    struct Stretch {
        double start = 0;           // source seconds of the first frame's start
        std::vector<float> values;  // frames × width
    };
    int width = 13;  // c0 (energy) first
    std::vector<Stretch> stretches;
};

// The turns the cepstra hold (see find). Pure; stops early, with nothing,
// when `stop` is requested.
[[nodiscard]] std::vector<SpeakerTurn> turns(const Cepstra& cepstra, const Options& options,
                                             std::stop_token stop = {});

}  // namespace orvana::SpeakerSearch
