// The caption painter draws the caption of one moment into a frame that
// already holds the video picture. It is the whole look of the product: it
// picks the line on screen at that time, lays it out, draws the style's
// background shapes, then each word with the style's animation, colours,
// outline, shadow or gradient. Preview and export both draw through it, so
// they always match.
//
// Drawing is a function of the scene, the canvas size and the time; nothing
// is remembered between frames except caches of fonts and shaped words,
// which only save work. One painter belongs to one compositor and is used
// from one thread at a time; nothing in it is locked.
#pragma once

#include "model/caption.h"
#include "model/geometry.h"
#include "render/bidi.h"
#include "render/fonts.h"
#include "render/layout.h"
#include "render/scene.h"
#include "render/shape.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvana {

// How one word looks at one moment, from its timing and the style's
// animation alone.
namespace CaptionAnimation {
struct WordState {
    bool started = false;  // time ≥ start
    bool active = false;   // started and time < end: being spoken
    double alpha = 1;      // opacity; the word is skipped at 0.001 or less
    double scale = 1;      // about the centre of the word's rectangle
    double typed = 1;      // typewriter: the fraction of letters shown
};
// `lineStart` is the start of the line's first word.
[[nodiscard]] WordState state(StyleKind kind, const Word& word, double lineStart, double time);
// Whether the word is drawn in the highlight colour.
[[nodiscard]] bool highlighted(StyleKind kind, const Word& word, const WordState& state);
// The most state() ever scales a word of this kind (1.15 for the big word's
// bounce); what the frame must have room for.
[[nodiscard]] double peakScale(StyleKind kind);
// How many characters the typewriter shows of a text of `count` characters.
[[nodiscard]] std::size_t typedCharacters(double typed, std::size_t count);
}  // namespace CaptionAnimation

class CaptionPainter {
public:
    CaptionPainter();
    ~CaptionPainter();
    CaptionPainter(const CaptionPainter&) = delete;
    CaptionPainter& operator=(const CaptionPainter&) = delete;

    // Draws the caption on screen at `time` (composition seconds) onto a
    // canvas of `canvas` pixels, in the context's current user space with
    // the origin at the top left. Draws nothing when no caption is on screen
    // or the input cannot be drawn; never throws. The context comes back in
    // the state it was given.
    void draw(cairo_t* cr, Size canvas, const RenderScene& scene, double time) noexcept;

    // The font for a style's font name at a size, from the cache. Sizes in
    // the same quarter-pixel step share one font (the first one made). The
    // cache is emptied when it passes 300 entries.
    [[nodiscard]] FontRef font(std::string_view name, double size);
    // The cache key: the name, "|", and ⌊size × 4⌋.
    [[nodiscard]] static std::string fontKey(std::string_view name, double size);
    [[nodiscard]] std::size_t cachedFonts() const;

    // The text typeset in the font: outline and measurements. `levels` as
    // for TextShaping::shape.
    [[nodiscard]] Shape shape(std::string_view text, const Font& font, std::span<const std::uint8_t> levels = {});

    // Where the words of one scene line go on a canvas, in visual order
    // for right-to-left and mixed lines; no layout when the text would be
    // too small or the canvas is empty. A word too wide for the safe width
    // at the style's size, outline and animation included, is made smaller
    // on its own (its scale), so it is drawn whole and the rest of the line
    // keeps its size.
    [[nodiscard]] std::optional<LineLayout> layout(const std::vector<Word>& words, const CaptionStyle& style,
                                                   Size canvas);

private:
    struct Impl;
    const Shape& shaped(std::string_view text, const Font& font, std::span<const std::uint8_t> levels = {});
    std::optional<LineLayout> layout(const std::vector<Word>& words, const LineBidi& bidi, const CaptionStyle& style,
                                     Size canvas);
    void drawLine(cairo_t* cr, Size canvas, const RenderScene& scene, std::size_t index, double time);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvana
