// Fonts for captions. A style names its font by the platform's PostScript
// name ("AvenirNext-Heavy"), as "system-black", the interface font at its
// heaviest weight, or by an installed family ("Noto Sans", or with one of
// its styles, "Noto Sans:style=Bold"; the family as it spells itself, never
// escaped: "D-DIN:style=Bold" is the family "D-DIN"). On Linux the
// platform's fonts are usually absent, so a name is resolved in three steps:
// a font installed under exactly that PostScript name; else the free
// look-alike from Debian's font packages that the look-alike table names for
// it, found by its file name and checked to hold that family (never a
// fontconfig substitute, so the result does not depend on what else is
// installed), and for a family not installed here the first built-in font's
// look-alike; else fontconfig's best match for the family.
//
// FontFace is one loaded font file (FreeType for outlines, HarfBuzz for
// shaping); Font is a face at a size. FontLibrary owns the FreeType library
// and the loaded faces, and finds fallback faces for characters a font lacks.
// A FontLibrary and the faces it hands out belong to one thread at a time.
#pragma once

#include "render/path.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct hb_font_t;
struct FT_FaceRec_;

namespace orvana {

namespace SubtitleWriter {
struct AssFont;
}

// One entry of the look-alike table: a platform font id and the free font
// that stands in for it.
struct FontLookalike {
    std::string_view id;              // PostScript name or "system-black"
    std::string_view package;         // Debian package that ships the file
    std::string_view family;          // family name inside the file
    std::string_view file;            // file name, without folder
};

namespace FontTable {
// Every entry, one per id of CaptionFont::all().
[[nodiscard]] std::span<const FontLookalike> lookalikes();
// The entry for an id, or nullptr.
[[nodiscard]] const FontLookalike* lookalike(std::string_view id);
}  // namespace FontTable

class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    [[nodiscard]] const std::string& file() const { return file_; }
    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] const std::string& postscriptName() const { return postscriptName_; }
    [[nodiscard]] const std::string& familyName() const { return familyName_; }
    // Distinguishes faces within one library, for cache keys.
    [[nodiscard]] std::uint64_t serial() const { return serial_; }

    // Font units per em, and the typographic ascent and descent (both
    // positive) in font units.
    [[nodiscard]] double unitsPerEm() const { return unitsPerEm_; }
    [[nodiscard]] double ascender() const { return ascender_; }
    [[nodiscard]] double descender() const { return descender_; }

    [[nodiscard]] bool hasGlyph(char32_t c) const;
    // Shaping font at one unit per font unit; owned by the face.
    [[nodiscard]] hb_font_t* harfbuzz() const { return hb_.get(); }
    // The glyph's outline in font units, y up; empty for glyphs without one
    // (spaces). Outlines are kept once read; the reference stays valid until
    // the next call.
    [[nodiscard]] const Path& outline(unsigned glyph) const;

private:
    friend class FontLibrary;
    struct FreeType;
    struct Deleters {
        void operator()(hb_font_t*) const;
        void operator()(FT_FaceRec_*) const;
    };
    FontFace() = default;

    std::shared_ptr<FreeType> library_;  // outlives face_
    std::unique_ptr<FT_FaceRec_, Deleters> face_;
    std::unique_ptr<hb_font_t, Deleters> hb_;
    std::string file_, postscriptName_, familyName_;
    int index_ = 0;
    std::uint64_t serial_ = 0;
    double unitsPerEm_ = 1000, ascender_ = 0, descender_ = 0;
    mutable std::unordered_map<unsigned, Path> outlines_;
};

// A face at a size (pixels per em). A font without a face (no font on the
// machine at all) measures and draws as empty.
struct Font {
    std::shared_ptr<const FontFace> face;
    double size = 0;

    [[nodiscard]] double scale() const { return face ? size / face->unitsPerEm() : 0; }
    [[nodiscard]] double ascent() const { return face ? face->ascender() * scale() : 0; }
    [[nodiscard]] double descent() const { return face ? face->descender() * scale() : 0; }
};
using FontRef = std::shared_ptr<const Font>;

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face for a style's font name, by the three steps above; nullptr
    // only when no usable font is installed at all.
    [[nodiscard]] std::shared_ptr<const FontFace> resolve(std::string_view name);
    // A face that has a glyph for c, for characters the chosen font lacks;
    // nullptr when no installed font has one.
    [[nodiscard]] std::shared_ptr<const FontFace> fallback(char32_t c);
    // Loads one face of a file; nullptr when it cannot be read or has no
    // scalable outlines.
    [[nodiscard]] std::shared_ptr<const FontFace> load(const std::string& file, int index);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The font families installed for the user (fontconfig's, including
// ~/.local/share/fonts) that captions can be drawn with: outline fonts with
// OpenType tables, not colour ones. Each family once, sorted ignoring case.
namespace FontCatalog {
[[nodiscard]] std::vector<std::string> families();
// The installed family of that name, compared ignoring case, as the family
// spells itself; nothing when none is installed.
[[nodiscard]] std::optional<std::string> family(std::string_view name);
// The styles installed for a family ("Regular", "Bold", "Condensed Black",
// …), each once, narrow to wide, light to heavy, upright before italic;
// nothing when the family is not installed. "Family:style=Style" names one
// of them as a style's font.
[[nodiscard]] std::vector<std::string> styles(std::string_view family);
// Whether some installed font of the family (of that style, when one is
// given) has a glyph for every character of `text` but spaces.
[[nodiscard]] bool draws(std::string_view family, std::string_view style, std::string_view text);
// Up to `count` installed families whose names come closest to `name`:
// those holding it first, then by edit distance, ignoring case.
[[nodiscard]] std::vector<std::string> closest(std::string_view name, std::size_t count = 5);
}  // namespace FontCatalog

// The font a style's font id is drawn with in the video, as ASS renderers
// name and size it, so a subtitle script shows the same cut at the same
// size; the id itself, one em high, when no font is installed at all.
[[nodiscard]] SubtitleWriter::AssFont assFont(FontLibrary& fonts, std::string_view id);

}  // namespace orvana
