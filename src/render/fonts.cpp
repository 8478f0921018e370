#include "render/fonts.h"

#include "model/subtitles.h"
#include "model/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace orvana {

// The look-alike table: for each font the style picker offers, the free font
// from Debian's archive that comes closest in design, weight and width. The
// setup script installs every package named here.
namespace {
constexpr std::array<FontLookalike, 9> lookalikeTable{{
    // The interface font at black weight: Inter is a neo-grotesque drawn for
    // screens like the platform's own interface font, and has a Black cut.
    {"system-black", "fonts-inter", "Inter", "Inter-Black.otf"},
    // A geometric sans with humanist warmth, very heavy.
    {"AvenirNext-Heavy", "fonts-lato", "Lato", "Lato-Heavy.ttf"},
    // A condensed geometric sans in the Futura tradition.
    {"Futura-CondensedExtraBold", "fonts-beteckna", "BetecknaGSCondensed", "BetecknaGSCondensed-Bold.ttf"},
    // The URW clone of Helvetica, in its narrow bold cut.
    {"HelveticaNeue-CondensedBlack", "fonts-urw-base35", "Nimbus Sans Narrow", "NimbusSansNarrow-Bold.otf"},
    // A friendly, rounded, hand-lettered school-board sans.
    {"ChalkboardSE-Bold", "fonts-comic-neue", "Comic Neue", "ComicNeue-Bold.otf"},
    // Upright letters drawn with a felt-tip marker.
    {"MarkerFelt-Wide", "fonts-yusei-magic", "Yusei Magic", "YuseiMagic-Regular.ttf"},
    // Typewriter letterforms with slab serifs, bold. The files of this
    // family carry no usable style names, so only the file name tells the
    // bold cut from the others.
    {"AmericanTypewriter-Bold", "fonts-courier-prime", "Courier Prime", "Courier Prime Bold.otf"},
    // A sturdy Scotch-style serif with a large x-height: the URW Century
    // Schoolbook clone in bold.
    {"Georgia-Bold", "fonts-urw-base35", "C059", "C059-Bold.otf"},
    // The platform's coding font is derived from DejaVu Sans Mono.
    {"Menlo-Bold", "fonts-dejavu-core", "DejaVu Sans Mono", "DejaVuSansMono-Bold.ttf"},
}};

// Fonts for scripts that the caption fonts above lack, bold like them, from
// fonts-noto-core (which the setup script installs). A character of one of
// these scripts that the chosen font cannot draw is drawn with the font
// named here, whatever else fontconfig would prefer, so a Hebrew or Arabic
// caption looks the same on every machine.
struct ScriptFallback {
    hb_script_t script;
    std::string_view family;
    std::string_view file;
};
constexpr std::array<ScriptFallback, 2> scriptFallbacks{{
    {HB_SCRIPT_HEBREW, "Noto Sans Hebrew", "NotoSansHebrew-Bold.ttf"},
    {HB_SCRIPT_ARABIC, "Noto Sans Arabic", "NotoSansArabic-Bold.ttf"},
}};
}  // namespace

std::span<const FontLookalike> FontTable::lookalikes() { return lookalikeTable; }

const FontLookalike* FontTable::lookalike(std::string_view id) {
    for (const auto& entry : lookalikeTable)
        if (entry.id == id) return &entry;
    return nullptr;
}

// ---- FontFace ----

struct FontFace::FreeType {
    FT_Library library = nullptr;
    FreeType() {
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType could not start");
    }
    ~FreeType() { FT_Done_FreeType(library); }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
};

void FontFace::Deleters::operator()(hb_font_t* f) const { hb_font_destroy(f); }
void FontFace::Deleters::operator()(FT_FaceRec_* f) const { FT_Done_Face(f); }

FontFace::~FontFace() = default;

bool FontFace::hasGlyph(char32_t c) const { return FT_Get_Char_Index(face_.get(), c) != 0; }

namespace {

// FreeType outline decomposition into a Path. TrueType outlines use
// quadratic curves; Cairo draws cubics, so each is raised exactly.
struct OutlineSink {
    Path* path;
    double x = 0, y = 0;
    bool open = false;
};

int sinkMove(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    if (s->open) s->path->close();
    s->x = static_cast<double>(to->x), s->y = static_cast<double>(to->y);
    s->path->moveTo(s->x, s->y);
    s->open = true;
    return 0;
}

int sinkLine(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->x = static_cast<double>(to->x), s->y = static_cast<double>(to->y);
    s->path->lineTo(s->x, s->y);
    return 0;
}

int sinkConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    double qx = static_cast<double>(control->x), qy = static_cast<double>(control->y);
    double ex = static_cast<double>(to->x), ey = static_cast<double>(to->y);
    s->path->curveTo(s->x + 2.0 / 3 * (qx - s->x), s->y + 2.0 / 3 * (qy - s->y), ex + 2.0 / 3 * (qx - ex),
                     ey + 2.0 / 3 * (qy - ey), ex, ey);
    s->x = ex, s->y = ey;
    return 0;
}

int sinkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->x = static_cast<double>(to->x), s->y = static_cast<double>(to->y);
    s->path->curveTo(static_cast<double>(c1->x), static_cast<double>(c1->y), static_cast<double>(c2->x),
                     static_cast<double>(c2->y), s->x, s->y);
    return 0;
}

// Large fonts (CJK) have tens of thousands of glyphs; a caption needs few.
constexpr std::size_t maxOutlines = 4096;

}  // namespace

const Path& FontFace::outline(unsigned glyph) const {
    if (auto it = outlines_.find(glyph); it != outlines_.end()) return it->second;
    if (outlines_.size() >= maxOutlines) outlines_.clear();
    Path path;
    FT_Face face = face_.get();
    // Unscaled and unhinted: one outline per glyph serves every size.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Funcs funcs{sinkMove, sinkLine, sinkConic, sinkCubic, 0, 0};
        OutlineSink sink{&path};
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) == 0) {
            if (sink.open) path.close();
        } else {
            path = Path{};
        }
    }
    return outlines_.emplace(glyph, std::move(path)).first->second;
}

// ---- FontLibrary ----

namespace {

struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct FcObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FcCharSetDeleter {
    void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FcFontSetDeleter>;

std::string stringOf(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s ? reinterpret_cast<const char*>(s) : "";
}

int intOf(FcPattern* p, const char* object) {
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : 0;
}

// The installed fonts, best match for `pattern` first, after fontconfig's
// usual substitutions (aliases, default weight and slant).
FontSetPtr bestMatches(FcPattern* pattern) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    return FontSetPtr{FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)};
}

// HarfBuzz reads OpenType tables; Type 1 and bitmap files have none, and
// colour (emoji) fonts have no outlines to stroke.
bool usableFormat(FcPattern* p) {
    std::string format = stringOf(p, FC_FONTFORMAT);
    if (format != "TrueType" && format != "CFF") return false;
    FcBool color = FcFalse;
    if (FcPatternGetBool(p, FC_COLOR, 0, &color) == FcResultMatch && color) return false;
    FcBool outline = FcTrue;
    return !(FcPatternGetBool(p, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline);
}

struct Candidate {
    std::string file;
    int index = 0;
    std::string postscriptName;
};

// Installed fonts whose `object` is exactly `value`, in file order so the
// choice is the same on every run.
std::vector<Candidate> listFonts(const char* object, std::string_view value) {
    PatternPtr pattern{FcPatternCreate()};
    std::string v{value};
    FcPatternAddString(pattern.get(), object, reinterpret_cast<const FcChar8*>(v.c_str()));
    std::unique_ptr<FcObjectSet, FcObjectSetDeleter> objects{
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FONTFORMAT, FC_COLOR, FC_OUTLINE, nullptr)};
    FontSetPtr set{FcFontList(nullptr, pattern.get(), objects.get())};
    std::vector<Candidate> out;
    if (!set) return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        if (!usableFormat(p)) continue;
        out.push_back({stringOf(p, FC_FILE), intOf(p, FC_INDEX), stringOf(p, FC_POSTSCRIPT_NAME)});
    }
    std::sort(out.begin(), out.end(),
              [](const Candidate& a, const Candidate& b) { return std::tie(a.file, a.index) < std::tie(b.file, b.index); });
    return out;
}

constexpr std::size_t maxFaces = 64;
constexpr std::size_t maxFallbackChars = 4096;

// A style's font name that names an installed family, taken apart the way
// the window and the command line put it together: the family exactly as
// it spells itself, then ":style=Style" for one of its styles, or (as the
// command line passes through) other properties in fontconfig's form,
// ":weight=bold". The family is never escaped, so it must never reach
// fontconfig's name parser, which reads '-' as the start of a size, ',' as
// a list of families and '\\', ':' and '=' as its own ("D-DIN:style=Bold"
// parses as family "D"). A family whose own name holds ':' is found whole.
struct FamilyAndStyle {
    std::string family;
    std::string style;       // one of the family's styles; empty for any
    std::string properties;  // other properties in fontconfig's form (":weight=bold"), or empty
};

FamilyAndStyle familyAndStyle(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos || FontCatalog::family(name)) return {std::string(name), {}, {}};
    constexpr std::string_view styleSign = ":style=";
    if (const std::size_t at = name.rfind(styleSign);
        at != std::string_view::npos && name.find(':', at + styleSign.size()) == std::string_view::npos)
        return {std::string(name.substr(0, at)), std::string(name.substr(at + styleSign.size())), {}};
    return {std::string(name.substr(0, colon)), {}, std::string(name.substr(colon))};
}

// The pattern fontconfig matches for a family and style, built from the
// parts rather than parsed from the name.
PatternPtr familyPattern(const FamilyAndStyle& name) {
    PatternPtr pattern;
    if (!name.properties.empty()) pattern.reset(FcNameParse(reinterpret_cast<const FcChar8*>(name.properties.c_str())));
    if (!pattern) pattern.reset(FcPatternCreate());
    FcPatternDel(pattern.get(), FC_FAMILY);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.family.c_str()));
    if (!name.style.empty()) {
        FcPatternDel(pattern.get(), FC_STYLE);
        FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(name.style.c_str()));
    }
    return pattern;
}

}  // namespace

struct FontLibrary::Impl {
    std::shared_ptr<FontFace::FreeType> freetype = std::make_shared<FontFace::FreeType>();
    std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> faces;
    std::unordered_map<std::string, std::shared_ptr<const FontFace>> byName;
    std::unordered_map<char32_t, std::shared_ptr<const FontFace>> byChar;
    std::vector<std::shared_ptr<const FontFace>> fallbacks;  // in order of first use
    std::uint64_t serial = 0;
};

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) { FcInit(); }

FontLibrary::~FontLibrary() = default;

std::shared_ptr<const FontFace> FontLibrary::load(const std::string& file, int index) {
    auto key = std::make_pair(file, index);
    if (auto it = impl_->faces.find(key); it != impl_->faces.end()) return it->second;

    FT_Face ftFace = nullptr;
    if (FT_New_Face(impl_->freetype->library, file.c_str(), index, &ftFace) != 0) return nullptr;
    std::shared_ptr<FontFace> face{new FontFace};
    face->library_ = impl_->freetype;
    face->face_.reset(ftFace);
    if (!FT_IS_SCALABLE(ftFace) || ftFace->units_per_EM == 0) return nullptr;

    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!blob) return nullptr;
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(index));
    hb_blob_destroy(blob);
    face->hb_.reset(hb_font_create(hbFace));
    unsigned glyphs = hb_face_get_glyph_count(hbFace);
    hb_face_destroy(hbFace);
    if (glyphs == 0) return nullptr;

    face->file_ = file;
    face->index_ = index;
    const char* ps = FT_Get_Postscript_Name(ftFace);
    face->postscriptName_ = ps ? ps : "";
    face->familyName_ = ftFace->family_name ? ftFace->family_name : "";
    face->serial_ = ++impl_->serial;
    face->unitsPerEm_ = ftFace->units_per_EM;
    hb_font_extents_t extents{};
    hb_font_get_h_extents(face->hb_.get(), &extents);
    face->ascender_ = extents.ascender != 0 ? extents.ascender : ftFace->ascender;
    face->descender_ = -(extents.descender != 0 ? extents.descender : ftFace->descender);

    if (impl_->faces.size() >= maxFaces) impl_->faces.clear();
    impl_->faces.emplace(key, face);
    return face;
}

std::shared_ptr<const FontFace> FontLibrary::resolve(std::string_view name) {
    std::string key{name};
    if (auto it = impl_->byName.find(key); it != impl_->byName.end()) return it->second;

    std::shared_ptr<const FontFace> face;
    // 1. A font installed under exactly this PostScript name.
    if (!name.empty()) {
        for (const auto& c : listFonts(FC_POSTSCRIPT_NAME, name)) {
            auto f = load(c.file, c.index);
            if (f && f->postscriptName() == name) {
                face = f;
                break;
            }
        }
    }
    const FamilyAndStyle named = familyAndStyle(name);
    // 2. The look-alike, by its file name, checked to hold that family. A
    // family that is not installed here (a project made on another
    // machine) is drawn with the first built-in font instead of whatever
    // fontconfig would put in its place.
    if (!face) {
        const auto* entry = FontTable::lookalike(name);
        if (!entry && !name.empty() && !FontCatalog::family(named.family)) entry = &lookalikeTable.front();
        if (entry) {
            for (const auto& c : listFonts(FC_FAMILY, entry->family)) {
                if (std::filesystem::path(c.file).filename() != entry->file) continue;
                auto f = load(c.file, c.index);
                if (f && f->familyName() == entry->family) {
                    face = f;
                    break;
                }
            }
        }
    }
    // 3. Whatever fontconfig thinks comes closest: to a family, or to a
    // family and one of its styles ("Noto Sans:style=Bold").
    if (!face) {
        const PatternPtr pattern = familyPattern(named);
        FontSetPtr sorted = bestMatches(pattern.get());
        for (int i = 0; sorted && i < sorted->nfont && !face; ++i) {
            FcPattern* p = sorted->fonts[i];
            if (usableFormat(p)) face = load(stringOf(p, FC_FILE), intOf(p, FC_INDEX));
        }
    }
    if (impl_->byName.size() >= maxFaces) impl_->byName.clear();
    impl_->byName.emplace(std::move(key), face);
    return face;
}

std::shared_ptr<const FontFace> FontLibrary::fallback(char32_t c) {
    if (auto it = impl_->byChar.find(c); it != impl_->byChar.end()) return it->second;
    std::shared_ptr<const FontFace> face;
    const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), c);
    for (const auto& entry : scriptFallbacks) {
        if (entry.script != script) continue;
        for (const auto& candidate : listFonts(FC_FAMILY, entry.family)) {
            if (std::filesystem::path(candidate.file).filename() != entry.file) continue;
            auto f = load(candidate.file, candidate.index);
            if (f && f->hasGlyph(c)) {
                face = f;
                break;
            }
        }
    }
    // A fallback already in use keeps a caption in one design (and avoids a
    // font search per character of a CJK caption).
    for (const auto& f : impl_->fallbacks) {
        if (face) break;
        if (f->hasGlyph(c)) face = f;
    }
    if (!face) {
        PatternPtr pattern{FcPatternCreate()};
        std::unique_ptr<FcCharSet, FcCharSetDeleter> chars{FcCharSetCreate()};
        FcCharSetAddChar(chars.get(), c);
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
        FontSetPtr sorted = bestMatches(pattern.get());
        for (int i = 0; sorted && i < sorted->nfont && !face; ++i) {
            FcPattern* p = sorted->fonts[i];
            FcCharSet* has = nullptr;
            if (!usableFormat(p) || FcPatternGetCharSet(p, FC_CHARSET, 0, &has) != FcResultMatch ||
                !FcCharSetHasChar(has, c))
                continue;
            auto f = load(stringOf(p, FC_FILE), intOf(p, FC_INDEX));
            if (f && f->hasGlyph(c)) face = f;
        }
    }
    if (face && std::find(impl_->fallbacks.begin(), impl_->fallbacks.end(), face) == impl_->fallbacks.end())
        impl_->fallbacks.push_back(face);
    if (impl_->byChar.size() >= maxFallbackChars) impl_->byChar.clear();
    impl_->byChar.emplace(c, face);
    return face;
}

namespace {

std::string folded(std::string_view s) { return text::lowercaseAscii(std::string(s)); }

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> FontCatalog::families() {
    FcInit();
    PatternPtr pattern{FcPatternCreate()};
    std::unique_ptr<FcObjectSet, FcObjectSetDeleter> objects{
        FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_COLOR, FC_OUTLINE, nullptr)};
    FontSetPtr set{FcFontList(nullptr, pattern.get(), objects.get())};
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        if (!usableFormat(p)) continue;
        // The first family name is the font's own; others are translations.
        std::string name = stringOf(p, FC_FAMILY);
        if (!name.empty() && seen.insert(folded(name)).second) out.push_back(std::move(name));
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return std::pair(folded(a), a) < std::pair(folded(b), b);
    });
    return out;
}

std::vector<std::string> FontCatalog::styles(std::string_view family) {
    FcInit();
    PatternPtr pattern{FcPatternCreate()};
    const std::string wanted{family};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted.c_str()));
    std::unique_ptr<FcObjectSet, FcObjectSetDeleter> objects{FcObjectSetBuild(
        FC_STYLE, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_FONTFORMAT, FC_COLOR, FC_OUTLINE, FC_VARIABLE, nullptr)};
    FontSetPtr set{FcFontList(nullptr, pattern.get(), objects.get())};
    // (width, weight, slant, name): the order a type specimen shows them in.
    std::vector<std::tuple<int, int, int, std::string>> found;
    std::set<std::string> seen;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        if (!usableFormat(p)) continue;
        // A variable font also lists its whole design space as one entry
        // with ranges instead of values; its named instances are listed too.
        FcBool variable = FcFalse;
        if (FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
        // The first style name is the font's own; others are translations.
        std::string style = stringOf(p, FC_STYLE);
        if (style.empty() || !seen.insert(folded(style)).second) continue;
        found.emplace_back(intOf(p, FC_WIDTH), intOf(p, FC_WEIGHT), intOf(p, FC_SLANT), std::move(style));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(std::get<3>(f)));
    return out;
}

bool FontCatalog::draws(std::string_view family, std::string_view style, std::string_view text) {
    FcInit();
    PatternPtr pattern{FcPatternCreate()};
    const std::string f{family}, st{style};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
    if (!st.empty()) FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(st.c_str()));
    std::unique_ptr<FcObjectSet, FcObjectSetDeleter> objects{FcObjectSetBuild(FC_CHARSET, nullptr)};
    FontSetPtr set{FcFontList(nullptr, pattern.get(), objects.get())};
    for (int i = 0; set && i < set->nfont; ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch) continue;
        bool all = true;
        text::forEachScalar(text, [&](char32_t c) {
            if (all && !text::isWhiteSpace(c) && !FcCharSetHasChar(has, c)) all = false;
        });
        if (all) return true;
    }
    return false;
}

std::optional<std::string> FontCatalog::family(std::string_view name) {
    const std::string wanted = folded(name);
    for (auto& f : families())
        if (folded(f) == wanted) return f;
    return std::nullopt;
}

std::vector<std::string> FontCatalog::closest(std::string_view name, std::size_t count) {
    const std::string wanted = folded(name);
    std::vector<std::pair<std::pair<bool, std::size_t>, std::string>> ranked;
    for (auto& f : families()) {
        const std::string have = folded(f);
        ranked.push_back({{have.find(wanted) == std::string::npos, editDistance(have, wanted)}, std::move(f)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [rank, f] : ranked) {
        if (out.size() == count) break;
        out.push_back(std::move(f));
    }
    return out;
}

SubtitleWriter::AssFont assFont(FontLibrary& fonts, std::string_view id) {
    auto face = fonts.resolve(id);
    if (!face) return {std::string(id), 1};
    const std::string& name = face->postscriptName().empty() ? face->familyName() : face->postscriptName();
    const double height = (face->ascender() + face->descender()) / face->unitsPerEm();
    return {name, height > 0 ? height : 1};
}

}  // namespace orvana
