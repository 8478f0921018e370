// Caption layout: how big a caption's text is and where each word sits.
// Everything is relative to the canvas, so the 720-pixel preview and a
// 2160-pixel export look the same, only finer. The text size starts as a
// fraction of the canvas's shorter side, shrinks when a word or the whole
// block would not fit inside 6 % margins, and the words are wrapped greedily
// into centred rows (left-aligned for the lower third) around the style's
// vertical position. Coordinates have their origin at the top left.
#pragma once

#include "model/caption.h"
#include "model/geometry.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace orvana {

struct LineLayout {
    double fontSize = 0;                   // the text size P after shrinking to fit
    // Per word: 1.22 for emphasis in bigWord, else 1; less for a word drawn
    // smaller to fit the frame (CaptionPainter::layout).
    std::vector<double> scales;
    std::vector<Rect> wordRects;           // per word: top left, scaled width, row height
    std::vector<std::size_t> wordRows;     // per word: its row, 0 at the top
    std::vector<Rect> rowRects;            // per row: the union of its words' rectangles

    friend bool operator==(const LineLayout&, const LineLayout&) = default;
};

namespace CaptionLayout {

// Greedy line breaking: words in order, a new row whenever the next word
// (after a space) would pass maxWidth. A word wider than maxWidth gets a row
// of its own and is never split. Returns rows of word indices.
[[nodiscard]] std::vector<std::vector<std::size_t>> wrap(const std::vector<double>& widths, double space,
                                                         double maxWidth);

// The text size before fitting: the canvas's shorter side times the style's
// size (times 0.8 for the lower third).
[[nodiscard]] double baseSize(const CaptionStyle& style, Size canvas);

// Per word size factor: 1.22 for an emphasised word in the bigWord style.
[[nodiscard]] std::vector<double> sizeFactors(const std::vector<Word>& words, const CaptionStyle& style);

// The width a row may take on the canvas: all of it but the side margins.
[[nodiscard]] double safeWidth(Size canvas);

// The x the rows of a block spanning top…bottom (canvas pixels) must stay
// left of: the edge of the apps' right-hand buttons on a vertical canvas
// when the style keeps captions clear of them and the block is beside them.
[[nodiscard]] std::optional<double> buttonsEdge(const CaptionStyle& style, Size canvas, double top, double bottom);

// Places words measured at the base size (widths at base × factor, space
// at base) on the canvas. No layout for no words, an empty canvas or a base
// size of 1 or less. With the style's clearOfButtons, rows that would run
// under the apps' buttons beside them (buttonsEdge) are wrapped narrower.
[[nodiscard]] std::optional<LineLayout> arrange(const std::vector<double>& widths, const std::vector<double>& factors,
                                                double space, double base, const CaptionStyle& style, Size canvas);

}  // namespace CaptionLayout
}  // namespace orvana
