#include "render/shape.h"

#include "model/text.h"
#include "render/bidi.h"

#include <hb.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvana::TextShaping {

namespace {

// Characters that belong to the cluster before them (marks, joiners,
// variation selectors) or that any font draws as blank (spaces, controls)
// stay in the face of the run they are in.
bool followsRun(char32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR: return true;
    default: return false;
    }
}

bool invisible(char32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR: return true;
    default: return false;
    }
}

// Common and inherited characters (spaces, digits, most punctuation,
// marks) take the script of the text around them.
bool ownScript(hb_script_t s) {
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

struct Run {
    const FontFace* face;
    std::size_t start, length;  // bytes of the text
    std::uint8_t level;
    hb_script_t script;         // HB_SCRIPT_INVALID until a character has its own
};

struct BufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

}  // namespace

Shape shape(std::string_view text, const Font& font, FontLibrary& fonts, std::span<const std::uint8_t> levels) {
    Shape out;
    const FontFace* primary = font.face.get();
    if (!primary) return out;
    out.ascent = font.ascent();
    out.descent = font.descent();
    if (text.empty()) return out;
    std::vector<std::uint8_t> own;
    if (levels.size() != text.size()) {
        own = Bidi::levels(text);
        levels = own;
    }

    // Split the text into runs of one face, script and level each.
    // Fallback faces stay alive in the library for the whole call.
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<Run> runs;
    std::vector<std::shared_ptr<const FontFace>> used;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t c = text::detail::nextScalar(text, i);
        const std::uint8_t level = levels[at];
        const hb_script_t script = hb_unicode_script(unicode, c);
        const FontFace* face = primary;
        const Run* last = runs.empty() || runs.back().level != level ? nullptr : &runs.back();
        if (last && (followsRun(c) || (!ownScript(script) && last->face->hasGlyph(c)))) {
            // Marks, spaces and punctuation stay in the face of the letters
            // around them, so "،" or "." does not break an Arabic or Hebrew
            // run into another font.
            face = last->face;
        } else if (!primary->hasGlyph(c) && !followsRun(c)) {
            if (auto f = fonts.fallback(c)) {
                face = f.get();
                used.push_back(std::move(f));
            }
        }
        const bool sameScript = !ownScript(script) || !last || last->script == HB_SCRIPT_INVALID || last->script == script;
        if (last && last->face == face && sameScript) {
            runs.back().length += i - at;
            if (ownScript(script)) runs.back().script = script;
        } else {
            runs.push_back({face, at, i - at, level, ownScript(script) ? script : HB_SCRIPT_INVALID});
        }
    }

    std::vector<std::uint8_t> runLevels;
    runLevels.reserve(runs.size());
    for (const auto& run : runs) runLevels.push_back(run.level);

    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer{hb_buffer_create()};
    double penX = 0;
    for (std::size_t v : Bidi::visualOrder(runLevels)) {
        const Run& run = runs[v];
        hb_buffer_clear_contents(buffer.get());
        // The whole text goes in as context, so shaping at run edges sees
        // its neighbours (an Arabic letter before a mark in another font
        // still takes its joining form).
        hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                           static_cast<int>(run.length));
        // Right-to-left runs come back from HarfBuzz in visual order, ready
        // to be laid from left to right.
        hb_buffer_set_direction(buffer.get(), (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (run.script != HB_SCRIPT_INVALID) hb_buffer_set_script(buffer.get(), run.script);
        hb_buffer_guess_segment_properties(buffer.get());
        hb_shape(run.face->harfbuzz(), buffer.get(), nullptr, 0);

        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
        double scale = font.size / run.face->unitsPerEm();
        for (unsigned g = 0; g < count; ++g) {
            if (infos[g].codepoint == 0) {
                // Control characters (a line break kept inside a word, a
                // direction mark) have no glyph anywhere; they take no room
                // rather than a box.
                std::size_t at = infos[g].cluster;
                if (invisible(text::detail::nextScalar(text, at))) continue;
                ++out.missingGlyphs;
            }
            const Path& outline = run.face->outline(infos[g].codepoint);
            if (!outline.empty())
                out.path.append(outline, scale, penX + positions[g].x_offset * scale, positions[g].y_offset * scale);
            penX += positions[g].x_advance * scale;
        }
        if (run.face != primary) {
            out.ascent = std::max(out.ascent, run.face->ascender() * scale);
            out.descent = std::max(out.descent, run.face->descender() * scale);
        }
    }
    out.width = penX;
    return out;
}

}  // namespace orvana::TextShaping
