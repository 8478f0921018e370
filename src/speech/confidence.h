// How sure the recogniser may be of a word it heard: the chance, 0…1, that
// the word is what was said. The decoder's own measure, the word's
// posterior probability in the utterance's word lattice, is a start; it is
// too sure of short words and of rare words the language model had to
// guess from the word alone, and not sure enough of long words it heard
// clearly. A small logistic model weighs it with a few such cues
// (bench/confidence.py fits it and measures it).
#pragma once

#include "speech/worker_protocol.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace orvana::SpeechConfidence {

// What is known of one recognised word besides the decoder's cues.
struct Word {
    SpeechWorker::Cues cues;
    double seconds = 0;  // how long it was heard
    // The word is in the system's list of English words (common()) or in
    // the user's own words.
    bool known = true;
};

// The cues the model weighs, in the order of its weights: the posterior's
// log odds and the overlap's (SpeechWorker::Cues), whether the language model scored the word alone (a unigram)
// or after one word (a bigram), the phones of its pronunciation and the
// log of seconds per phone, the acoustic score, whether it is unknown.
// Pure.
inline constexpr std::size_t featureCount = 8;
[[nodiscard]] std::array<double, featureCount> features(const Word& word);

// The chance that the word is right, 0…1. Pure.
[[nodiscard]] double estimate(const Word& word);

// True when `word` (any case) is in the system's list of English words
// (/usr/share/dict/american-english, or /usr/share/dict/words; read on the
// first call only; any thread). With no list, every word is.
[[nodiscard]] bool common(std::string_view word);

}  // namespace orvana::SpeechConfidence
