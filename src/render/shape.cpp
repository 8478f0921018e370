#include "render/shape.h"

#include "model/text.h"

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

struct Run {
    const FontFace* face;
    std::size_t start, length;  // bytes of the text
};

struct BufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

}  // namespace

Shape shape(std::string_view text, const Font& font, FontLibrary& fonts) {
    Shape out;
    const FontFace* primary = font.face.get();
    if (!primary) return out;
    out.ascent = font.ascent();
    out.descent = font.descent();
    if (text.empty()) return out;

    // Split the text into runs of one face each. Fallback faces stay alive
    // in the library for the whole call.
    std::vector<Run> runs;
    std::vector<std::shared_ptr<const FontFace>> used;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t c = text::detail::nextScalar(text, i);
        const FontFace* face = primary;
        if (!runs.empty() && followsRun(c)) {
            face = runs.back().face;
        } else if (!primary->hasGlyph(c) && !followsRun(c)) {
            if (auto f = fonts.fallback(c)) {
                face = f.get();
                used.push_back(std::move(f));
            }
        }
        if (!runs.empty() && runs.back().face == face)
            runs.back().length += i - at;
        else
            runs.push_back({face, at, i - at});
    }

    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer{hb_buffer_create()};
    double penX = 0;
    for (const auto& run : runs) {
        hb_buffer_clear_contents(buffer.get());
        // The whole text goes in as context, so shaping at run edges sees
        // its neighbours.
        hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                           static_cast<int>(run.length));
        hb_buffer_guess_segment_properties(buffer.get());
        hb_shape(run.face->harfbuzz(), buffer.get(), nullptr, 0);

        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
        double scale = font.size / run.face->unitsPerEm();
        for (unsigned g = 0; g < count; ++g) {
            if (infos[g].codepoint == 0) {
                // Control characters (a line break kept inside a word) have
                // no glyph anywhere; they take no room rather than a box.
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
