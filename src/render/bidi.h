// Right-to-left and mixed text. A caption line is one paragraph of the
// Unicode bidirectional algorithm (ICU's ubidi): its base direction comes
// from its first strong character, so a Hebrew or Arabic line reads right to
// left and an English name inside it keeps its own order. Rows are broken in
// reading order first; then each row's words are put in visual order, each
// word keeping its own box, so the per-word animations still follow the
// words as they are spoken. Inside a word, the levels decide which way its
// runs are shaped and on which side its punctuation goes.
//
// A word is placed by the level of its first strong character (its first
// character when it has none). Punctuation at the end of a word that the
// algorithm would move away from it (a comma after an English name that
// ends a run inside Arabic) stays next to its word, on the side its levels
// give, rather than splitting the word's box in two.
#pragma once

#include "model/caption.h"
#include "model/geometry.h"
#include "render/layout.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvana {

struct LineBidi {
    bool rightToLeft = false;                       // the base direction
    std::vector<std::vector<std::uint8_t>> levels;  // per word, per byte of its text: its embedding level
    std::vector<std::uint8_t> wordLevels;           // per word: the level that orders it among the others

    // Whether all of the line is left to right, so nothing moves.
    [[nodiscard]] bool plain() const;
};

namespace Bidi {

// The levels of a line of words, read as the words joined by single spaces.
[[nodiscard]] LineBidi analyse(const std::vector<Word>& words);

// The embedding level of every byte of one text on its own, its base
// direction from its first strong character.
[[nodiscard]] std::vector<std::uint8_t> levels(std::string_view text);

// Visual order of items at the given levels (rule L2): the item shown
// first from the left, then the next, … Empty for no items.
[[nodiscard]] std::vector<std::size_t> visualOrder(std::span<const std::uint8_t> levels);

// Moves the words of each row of `layout` into visual order, keeping the
// row where it is; for a right-to-left line, rows that hug the left margin
// (the lower third) hug the right one instead.
void reorder(LineLayout& layout, const LineBidi& bidi, const CaptionStyle& style, Size canvas);

}  // namespace Bidi
}  // namespace orvana
