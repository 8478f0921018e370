// How sure the recogniser was of a word, and which words the list asks the
// user to check. A recognised word carries its confidence (model/caption.h:
// the estimated chance that it is what was said); words the user typed,
// confirmed or took from a script carry none and are never uncertain.
#pragma once

#include "model/caption.h"

#include <vector>

namespace orvana::WordConfidence {

// Below this a word is marked for checking. Chosen so that about one word
// in five is marked on ordinary speech (bench/confidence measures it).
inline constexpr double defaultThreshold = 0.5;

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

}  // namespace orvana::WordConfidence
