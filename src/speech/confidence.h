// How sure the recogniser may be of a word it heard: the chance, 0…1, that
// the word is what was said. The decoder's own measure, the posterior of
// the word's link in the utterance's word lattice, is a start, but it
// misses the same word heard with other boundaries and says little of how
// much the word owes to the language model. A small logistic model weighs
// a few cheap cues instead: the word's share of the lattice over its
// frames, how many words the lattice weighs in its middle frame, whether
// the lattice's best path still holds it when the language model counts
// less or more and how many of the next best hypotheses do, how the
// language model scored it, its length and pace, and whether it is a word
// at all in the system's English word list or the user's own words. bench/confidence.py fits the weights and
// measures the result on recordings it was not fitted on.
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

// The cues the model weighs, in the order of its weights: the log odds of
// the word's share of the lattice over its frames (Cues::overlap), whether
// the best paths with the language model weighed lighter and heavier lack
// it, whether the language model scored it alone (a unigram), the phones of
// its pronunciation and the log of seconds per phone, whether it is
// unknown, how spread the lattice is over words in its middle frame
// (Cues::spread) and the share of the n-best hypotheses that keep it
// (Cues::kept). Pure.
inline constexpr std::size_t featureCount = 9;
[[nodiscard]] std::array<double, featureCount> features(const Word& word);

// The chance that the word is right, 0…1. Pure.
[[nodiscard]] double estimate(const Word& word);

// True when `word` (any case) is in the system's list of English words
// (/usr/share/dict/american-english, or /usr/share/dict/words; read on the
// first call only; any thread). With no list, every word is.
[[nodiscard]] bool common(std::string_view word);

}  // namespace orvana::SpeechConfidence
