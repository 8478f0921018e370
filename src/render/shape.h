// Shaping turns a text in a font into what drawing and layout need: one
// outline of all its glyphs and its typographic measurements. HarfBuzz
// chooses and positions the glyphs; FreeType supplies their outlines.
// Characters the font lacks are shaped with a fallback face found through
// fontconfig, so accented, Greek, Hebrew, Arabic or CJK text never turns
// into empty boxes while some installed font can draw it. Text is shaped in
// runs of one face, one script and one bidirectional level each, right-to-
// left runs right to left (so Arabic letters join), and the runs are put in
// visual order.
#pragma once

#include "render/fonts.h"
#include "render/path.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvana {

struct Shape {
    Path path;            // all glyphs; baseline at y = 0, first glyph near x = 0, y up
    double width = 0;     // typographic advance width
    double ascent = 0;    // above the baseline, of the fonts used
    double descent = 0;   // below the baseline, positive
    std::size_t missingGlyphs = 0;  // characters no installed font could draw
};

namespace TextShaping {
// Shapes `text` (UTF-8, one line) in `font`, taking fallback faces from
// `fonts`. `levels` gives the bidirectional embedding level of each byte of
// the text (as Bidi::analyse gives them for a word in its line); without
// them (or with a count that does not match) the text's own are used. An
// empty text has width 0 and an empty path.
[[nodiscard]] Shape shape(std::string_view text, const Font& font, FontLibrary& fonts,
                          std::span<const std::uint8_t> levels = {});
}  // namespace TextShaping

}  // namespace orvana
