#include "model/confidence.h"

namespace orvana::WordConfidence {

std::optional<WordAt> next(const std::vector<CaptionLine>& lines, std::optional<WordAt> from, bool backwards,
                           double threshold) {
    // Every word in reading order, numbered; walk round from `from`.
    std::vector<WordAt> order;
    std::optional<std::size_t> at;
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t w = 0; w < lines[l].words.size(); ++w) {
            if (from && from->line == l && from->word == w) at = order.size();
            order.push_back({l, w});
        }
    const std::size_t n = order.size();
    if (n == 0) return std::nullopt;
    // A `from` that names no word: the walk starts before the first word
    // (after the last, backwards), as with none.
    for (std::size_t k = 1; k <= n; ++k) {
        std::size_t i;
        if (backwards) i = at ? (*at + n - k) % n : n - k;
        else i = at ? (*at + k) % n : k - 1;
        const WordAt w = order[i];
        if (uncertain(lines[w.line].words[w.word], threshold)) return w;
    }
    return std::nullopt;
}

std::vector<CaptionLine> confirmed(std::vector<CaptionLine> lines, std::size_t line) {
    if (line < lines.size())
        for (Word& w : lines[line].words) w.confidence.reset();
    return lines;
}

}  // namespace orvana::WordConfidence
