// Finding the pauses worth cutting: stretches between words where the
// sound is quiet too. Words alone would cut through sounds the recogniser
// did not name (a laugh, a quiet consonant it timed short); sound alone
// cuts word endings. Quiet is judged against the speech's own loudness, and
// the noise floor of the recording, so a noisy room still has pauses and a
// breath before a word is not one. With no words (no captions yet) the
// sound alone decides.
#pragma once

#include "model/caption.h"
#include "model/cuts.h"

#include <filesystem>
#include <stop_token>
#include <vector>

namespace orvana::PauseFinder {

struct Settings {
    double longerThan = 0.6;  // seconds of quiet, > 0, that make a pause worth cutting
    double margin = 0.15;     // seconds of the quiet kept next to the sound on each side
    double minKept = 0.1;     // no kept piece is left shorter than this
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Sound levels in 10 ms frames (SpeechAudio::frameLevels), the first
// starting at `start` source seconds.
struct Levels {
    double start = 0;
    std::vector<double> db;
};

// The pauses of trimStart…trimEnd, in time order, as Cuts of kind pause.
// A pause is a run of quiet frames lying between two words (or a word and
// an end of the trim) that lasts longer than settings.longerThan; its cut
// keeps settings.margin of it on each side, except at the trim's ends.
// `words` are every word heard, fillers included, in any order; when there
// are none the runs are looked for over the whole trim. Quiet frames are
// those below the speech's loudness (the median level within words, or,
// without words, of the frames at least 10 dB over the noise floor) less
// 20 dB, or
// below 6 dB over the noise floor (the level 90 % of the frames exceed)
// when that is higher, but never within 6 dB of the speech. Pure.
[[nodiscard]] std::vector<Cut> find(const Levels& levels, const std::vector<Word>& words, double trimStart,
                                    double trimEnd, const Settings& settings = {});

// The levels of a video's sound from `from` to `to` source seconds.
// Throws what VideoPipeline::extractAudio throws (CaptionError::noAudio for
// a video without sound).
[[nodiscard]] Levels levels(const std::filesystem::path& video, double from, double to, std::stop_token stop = {});

}  // namespace orvana::PauseFinder
