// How sure the recogniser was of a word, and which words the list asks the
// user to check. A recognised word carries its confidence (model/caption.h:
// the estimated chance that it is what was said); words the user typed,
// confirmed or took from a script carry none and are never uncertain.
#pragma once

#include "model/caption.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace orvana::WordConfidence {

// Below this a word is marked for checking: about one word in five on
// ordinary speech (bench/confidence.py: one word in five of its typical
// held-out recordings, three synthetic voices and the LibriVox ones, is
// below 0.53).
inline constexpr double defaultThreshold = 0.53;

// How many words the list marks, as the user chose: fewer, about one in
// five, or more. The threshold for each.
enum class Marking { fewer, typical, more };
[[nodiscard]] constexpr double threshold(Marking m) {
    switch (m) {
        case Marking::fewer: return defaultThreshold * 0.6;
        case Marking::more: return defaultThreshold + (1 - defaultThreshold) * 0.4;
        case Marking::typical: break;
    }
    return defaultThreshold;
}

// True when the word has a confidence and it is below `threshold`.
[[nodiscard]] inline bool uncertain(const Word& w, double threshold = defaultThreshold) {
    return w.confidence && *w.confidence < threshold;
}

// How many words of the lines are uncertain.
[[nodiscard]] inline int uncertainCount(const std::vector<CaptionLine>& lines, double threshold = defaultThreshold) {
    int n = 0;
    for (const auto& line : lines)
        for (const auto& w : line.words) n += uncertain(w, threshold) ? 1 : 0;
    return n;
}

// Where a word is: its line and its place in the line.
struct WordAt {
    std::size_t line = 0;
    std::size_t word = 0;

    friend bool operator==(const WordAt&, const WordAt&) = default;
};

// The first uncertain word after `from` (before it, with `backwards`),
// going round past the last line to the first; from the start (the end)
// when `from` is none. `from` itself comes last, so a single uncertain word
// is found again. None when no word is uncertain.
[[nodiscard]] std::optional<WordAt> next(const std::vector<CaptionLine>& lines, std::optional<WordAt> from,
                                         bool backwards = false, double threshold = defaultThreshold);

// The lines with the confidence of every word of line `line` taken away:
// the user says these are the words spoken.
[[nodiscard]] std::vector<CaptionLine> confirmed(std::vector<CaptionLine> lines, std::size_t line);

}  // namespace orvana::WordConfidence
