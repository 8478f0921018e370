// Recognised pieces for the tests of the text rules: a phrase said word by
// word, and what became of it written so that merged times can be read.
#pragma once

#include "model/builder.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvana::testing {

// The words of `phrase` (split at spaces), 0.25 s each with 0.125 s
// between them from 1 s on (times exact in binary).
inline std::vector<CaptionBuilder::Piece> spoken(std::string_view phrase) {
    std::vector<CaptionBuilder::Piece> out;
    double t = 1;
    std::size_t from = 0;
    while (from <= phrase.size()) {
        std::size_t end = phrase.find(' ', from);
        if (end == std::string_view::npos) end = phrase.size();
        if (end > from) {
            out.push_back({std::string(phrase.substr(from, end - from)), t, t + 0.25});
            t += 0.375;
        }
        from = end + 1;
    }
    return out;
}

// The texts of `out` joined by spaces, each followed by "[a-b]" when it
// runs from the start of word a of `in` to the end of word b; a piece with
// the times of one word of `in` is written alone, a piece with times of no
// word is written "text[?]".
inline std::string shown(const std::vector<CaptionBuilder::Piece>& out, const std::vector<CaptionBuilder::Piece>& in) {
    std::string s;
    for (const auto& p : out) {
        if (!s.empty()) s += ' ';
        s += p.text;
        std::size_t a = in.size(), b = in.size();
        for (std::size_t k = 0; k < in.size(); ++k) {
            if (in[k].start == p.start && a == in.size()) a = k;
            if (in[k].end == p.end) b = k;
        }
        if (a == in.size() || b == in.size() || b < a) s += "[?]";
        else if (a != b) s += "[" + std::to_string(a) + "-" + std::to_string(b) + "]";
    }
    return s;
}

}  // namespace orvana::testing
