// Shaping turns a text in a font into what drawing and layout need: one
// outline of all its glyphs and its typographic measurements. HarfBuzz
// chooses and positions the glyphs; FreeType supplies their outlines.
// Characters the font lacks are shaped with a fallback face found through
// fontconfig, so accented, Greek, Cyrillic or CJK text never turns into
// empty boxes while some installed font can draw it.
#pragma once

#include "render/fonts.h"
#include "render/path.h"

#include <cstddef>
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
// Shapes `text` (UTF-8, one line, left to right) in `font`, taking fallback
// faces from `fonts`. An empty text has width 0 and an empty path.
[[nodiscard]] Shape shape(std::string_view text, const Font& font, FontLibrary& fonts);
}  // namespace TextShaping

}  // namespace orvana
