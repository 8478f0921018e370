/*
 * Turns caption values into display text, stored names and JSON, and JSON back into values. A
 * reader starts from a default-constructed value and replaces a field when its key holds a usable
 * value; lines are built from words and styles from colours, with the type checks largely in
 * json_read. The strings for style kinds come from one table that serves writing and reading
 * alike. Nothing here holds state that changes between calls, so the functions can be called in
 * any order.
 */
#include "model/caption.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace orvana {

using nlohmann::json;

namespace {
// NaN has to be caught first: it compares false with both bounds, so std::clamp would hand it
// back. Infinities end at 0 or 1.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
}  // namespace

// Components after the fourth are ignored. {1.2, 0.5, -1} gives r 1, g 0.5, b 0 and, with three
// components, a 1.
std::optional<RGBA> RGBA::fromComponents(std::span<const double> c) {
    if (c.size() < 3) return std::nullopt;
    return RGBA{clamp01(c[0]), clamp01(c[1]), clamp01(c[2]), c.size() == 3 ? 1.0 : clamp01(c[3])};
}

double CaptionLine::start() const { return words.empty() ? 0 : words.front().start; }

// Looks at every word, since an earlier one may end last: ends of 2.0 and 1.5 give 2.0. Beginning
// with start() keeps the result from falling below it when a word ends before it starts.
double CaptionLine::end() const {
    if (words.empty()) return 0;
    double e = start();
    for (const auto& w : words) e = std::max(e, w.end);
    return e;
}

// The space goes in before each word but the first, so the text never ends in a separator.
std::string CaptionLine::text() const {
    std::string s;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) s.push_back(' ');
        s += words[i].text;
    }
    return s;
}

namespace {
struct KindInfo {
    StyleKind kind;
    std::string_view raw, title, icon;
};
// The rows must stand in the order of the enum, because info() uses the enum's value as the index.
// The raw column is what toJson() stores under "kind": rename one and styles already saved with it
// read back as karaoke.
constexpr KindInfo kinds[] = {
    {StyleKind::karaoke, "karaoke", "Karaoke", "music.mic"},
    {StyleKind::pop, "pop", "Pop-in", "sparkles"},
    {StyleKind::boxed, "boxed", "Bold box", "rectangle.fill"},
    {StyleKind::outline, "outline", "Outline", "character.textbox"},
    {StyleKind::gradient, "gradient", "Gradient", "paintbrush.fill"},
    {StyleKind::lowerThird, "lowerThird", "Lower third", "rectangle.bottomthird.inset.filled"},
    {StyleKind::typewriter, "typewriter", "Typewriter", "keyboard"},
    {StyleKind::bigWord, "bigWord", "Big word", "bolt.fill"},
};
// The index is not checked, so k must be one of the eight enumerators, and a new one needs its row
// in the table.
const KindInfo& info(StyleKind k) { return kinds[static_cast<std::size_t>(k)]; }
}  // namespace

std::string_view rawText(StyleKind k) { return info(k).raw; }
std::string_view displayTitle(StyleKind k) { return info(k).title; }
std::string_view iconName(StyleKind k) { return info(k).icon; }

// Matches the stored spelling exactly, case included; what to do with an unknown name is left to
// the caller, and styleFromJson() takes karaoke.
std::optional<StyleKind> styleKindFromRaw(std::string_view raw) {
    for (const auto& k : kinds)
        if (k.raw == raw) return k.kind;
    return std::nullopt;
}

std::string_view rawText(CaptionPosition p) {
    switch (p) {
        case CaptionPosition::top: return "top";
        case CaptionPosition::middle: return "middle";
        case CaptionPosition::bottom: return "bottom";
    }
    // Reached only by a value outside the enum; bottom here agrees with the 0.78 that positionY()
    // gives for the same case.
    return "bottom";
}

// Works because each raw name begins with a lower-case ASCII letter: 't' - 'a' + 'A' is 'T'.
std::string displayTitle(CaptionPosition p) {
    std::string s(rawText(p));
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// positionFor() repeats these three numbers, so a change here must be made there too, or a
// position no longer maps back to itself.
double positionY(CaptionPosition p) {
    switch (p) {
        case CaptionPosition::top: return 0.2;
        case CaptionPosition::middle: return 0.5;
        case CaptionPosition::bottom: return 0.78;
    }
    return 0.78;
}

// For y 0.7 the distances are 0.5 to top, 0.2 to middle and 0.08 to bottom, so bottom wins; for
// 0.4 they are 0.2, 0.1 and 0.38, so middle does. NaN fails every comparison and gives top.
CaptionPosition positionFor(double y) {
    double top = std::abs(y - 0.2), middle = std::abs(y - 0.5), bottom = std::abs(y - 0.78);
    if (bottom < middle && bottom < top) return CaptionPosition::bottom;
    if (middle < top) return CaptionPosition::middle;
    return CaptionPosition::top;
}

// Built on the first call and shared by later ones, so the reference stays valid after the call
// returns.
const std::vector<CaptionFont>& CaptionFont::all() {
    // Each named after the font it is drawn with here (render/fonts.cpp's
    // look-alike table); the ids stay, so stored projects look the same.
    static const std::vector<CaptionFont> fonts{
        {"system-black", "Inter Black"},
        {"AvenirNext-Heavy", "Lato Heavy"},
        {"Futura-CondensedExtraBold", "Beteckna GS Condensed"},
        {"HelveticaNeue-CondensedBlack", "Nimbus Sans Narrow Bold"},
        {"ChalkboardSE-Bold", "Comic Neue Bold"},
        {"MarkerFelt-Wide", "Yusei Magic"},
        {"AmericanTypewriter-Bold", "Courier Prime Bold"},
        {"Georgia-Bold", "C059 Bold"},
        {"Menlo-Bold", "DejaVu Sans Mono Bold"},
    };
    return fonts;
}

CaptionStyle CaptionStyle::preset(StyleKind kind, const std::optional<CaptionStyle>& keeping) {
    // The kind's own height counts only when there is no style to keep from. A karaoke style moved
    // to 0.3 and switched to bigWord stays at 0.3, while a fresh bigWord sits at 0.62. Coming from
    // lowerThird, its 0.86 is carried along in the same way.
    auto kept = [&](double fallback) { return keeping ? keeping->y : fallback; };
    const RGBA white{1, 1, 1, 1}, gold{1, 0.86, 0.1, 1}, cyan{0.1, 0.85, 1, 1},
        pink{1, 0.18, 0.48, 1}, green{0.2, 0.95, 0.35, 1}, shade{0, 0, 0, 0.72};
    CaptionStyle s;
    s.kind = kind;
    s.clearOfButtons = keeping && keeping->clearOfButtons;
    s.colourBySpeaker = keeping && keeping->colourBySpeaker;
    s.outline = {0, 0, 0, 1};
    s.uppercase = false;
    // There is no default case: a kind added without one would keep the font, size, colours and y
    // that CaptionStyle itself starts with.
    switch (kind) {
        case StyleKind::karaoke:
            s.font = "system-black", s.size = 0.075, s.text = white, s.highlight = gold, s.box = shade;
            s.y = kept(0.75);
            break;
        case StyleKind::pop:
            s.font = "AvenirNext-Heavy", s.size = 0.08, s.text = white, s.highlight = cyan, s.box = shade;
            s.y = kept(0.75);
            break;
        case StyleKind::boxed:
            s.font = "system-black", s.size = 0.075, s.text = white, s.highlight = gold;
            s.box = {0.45, 0.27, 1, 0.92}, s.y = kept(0.75);
            break;
        case StyleKind::outline:
            s.font = "Futura-CondensedExtraBold", s.size = 0.085, s.text = white, s.highlight = pink;
            s.box = shade, s.y = kept(0.75);
            break;
        case StyleKind::gradient:
            s.font = "AvenirNext-Heavy", s.size = 0.085, s.text = gold, s.highlight = pink, s.box = shade;
            s.y = kept(0.75);
            break;
        case StyleKind::lowerThird:
            s.font = "AvenirNext-Heavy", s.size = 0.06, s.text = white, s.highlight = cyan;
            // Sets y without kept(), so the height of the former style is dropped for this kind
            // alone.
            s.box = {0.05, 0.05, 0.12, 0.8}, s.y = 0.86;
            break;
        case StyleKind::typewriter:
            s.font = "Menlo-Bold", s.size = 0.06, s.text = white, s.highlight = green;
            s.box = {0, 0, 0, 0.75}, s.y = kept(0.75);
            break;
        case StyleKind::bigWord:
            s.font = "HelveticaNeue-CondensedBlack", s.size = 0.11, s.text = white, s.highlight = green;
            s.box = shade, s.y = kept(0.62), s.uppercase = true;
            break;
    }
    return s;
}

// ---- JSON ----

namespace json_read {

// Integers count as numbers, so "y": 1 reads as 1.0, but the text "1" does not.
std::optional<double> number(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<std::string> string(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> boolean(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// With no value here, wordFromJson() and lineFromJson() keep the random id the new record was made
// with.
std::optional<Uuid> uuid(const json& obj, const char* key) {
    auto s = string(obj, key);
    return s ? Uuid::parse(*s) : std::nullopt;
}

}  // namespace json_read

json toJson(const RGBA& c) { return json{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}}; }

json toJson(const Word& w) {
    json j{{"id", w.id.text()}, {"text", w.text}, {"start", w.start}, {"end", w.end}, {"emphasis", w.emphasis}};
    // Only fillers carry the mark, and only recognised words a confidence,
    // so files without them read as before.
    if (w.filler) j["filler"] = true;
    if (w.confidence) j["confidence"] = *w.confidence;
    return j;
}

json toJson(const CaptionLine& l) {
    json words = json::array();
    for (const auto& w : l.words) words.push_back(toJson(w));
    json j{{"id", l.id.text()}, {"words", std::move(words)}};
    if (l.speaker) j["speaker"] = *l.speaker;
    return j;
}

json toJson(const CaptionStyle& s) {
    json j{{"kind", std::string(rawText(s.kind))},
           {"font", s.font},
           {"size", s.size},
           {"text", toJson(s.text)},
           {"highlight", toJson(s.highlight)},
           {"box", toJson(s.box)},
           {"outline", toJson(s.outline)},
           {"y", s.y},
           {"uppercase", s.uppercase}};
    if (s.clearOfButtons) j["clearOfButtons"] = true;
    if (s.colourBySpeaker) j["colourBySpeaker"] = true;
    return j;
}

// All or nothing, opacity included: a colour with one component missing gives no value, and
// styleFromJson() then keeps its whole default colour rather than a mix of both. The components
// are taken as they stand, without clamping.
std::optional<RGBA> rgbaFromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto r = json_read::number(j, "r"), g = json_read::number(j, "g"), b = json_read::number(j, "b"),
         a = json_read::number(j, "a");
    if (!r || !g || !b || !a) return std::nullopt;
    return RGBA{*r, *g, *b, *a};
}

std::optional<Word> wordFromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Word w;
    if (auto id = json_read::uuid(j, "id")) w.id = *id;
    w.text = json_read::string(j, "text").value_or("");
    w.start = json_read::number(j, "start").value_or(0);
    // Must follow the reading of start, which is its fallback: a word with only "start": 3 runs
    // from 3 to 3 instead of ending at 0, before it begins.
    w.end = json_read::number(j, "end").value_or(w.start);
    w.emphasis = json_read::boolean(j, "emphasis").value_or(false);
    w.filler = json_read::boolean(j, "filler").value_or(false);
    // A confidence outside the range is pulled in (1.7 becomes 1), while one that is not finite is
    // left out, as if the word had none.
    if (auto c = json_read::number(j, "confidence"); c && std::isfinite(*c)) w.confidence = std::clamp(*c, 0.0, 1.0);
    return w;
}

std::optional<CaptionLine> lineFromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    CaptionLine l;
    if (auto id = json_read::uuid(j, "id")) l.id = *id;
    auto it = j.find("words");
    if (it != j.end() && it->is_array()) {
        for (const auto& e : *it) {
            auto w = wordFromJson(e);
            if (!w) {
                // One entry that is not an object costs the line all its words, so a sentence with
                // a gap is never shown as if it were complete. The line itself survives with its
                // id and speaker.
                l.words.clear();
                break;
            }
            l.words.push_back(std::move(*w));
        }
    }
    // A speaker is a small whole number; anything else is nobody.
    if (auto it = j.find("speaker"); it != j.end() && it->is_number_integer()) {
        // Read as long long and checked before narrowing, so a huge number cannot wrap into a
        // valid int. 999 is accepted, 1000 and -1 are not, and 2.0 never gets here because it is
        // not an integer in JSON.
        const auto n = it->get<long long>();
        if (n >= 0 && n < 1000) l.speaker = static_cast<int>(n);
    }
    return l;
}

std::optional<CaptionStyle> styleFromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    CaptionStyle s;
    // Sets the kind alone and does not apply its preset: {"kind": "bigWord"} keeps the default
    // size 0.075 and is not upper case.
    if (auto k = json_read::string(j, "kind")) s.kind = styleKindFromRaw(*k).value_or(StyleKind::karaoke);
    if (auto f = json_read::string(j, "font")) s.font = *f;
    // A missing key and an unreadable colour end the same way, with the default left in the field.
    auto colour = [&](const char* key, RGBA& field) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (auto c = rgbaFromJson(*it)) field = *c;
    };
    colour("text", s.text);
    colour("highlight", s.highlight);
    colour("box", s.box);
    colour("outline", s.outline);
    if (auto u = json_read::boolean(j, "uppercase")) s.uppercase = *u;
    if (auto c = json_read::boolean(j, "clearOfButtons")) s.clearOfButtons = *c;
    if (auto c = json_read::boolean(j, "colourBySpeaker")) s.colourBySpeaker = *c;
    double size = json_read::number(j, "size").value_or(s.size);
    // Written as a negated comparison so that NaN falls to the lower limit, where std::clamp would
    // let it through. 0.2 becomes 0.14 and 0.1 stays.
    s.size = !(size >= 0.04) ? 0.04 : size >= 0.14 ? 0.14 : size;
    double y = json_read::number(j, "y").value_or(s.y);
    // The same form for the same reason: NaN gives 0, and 1.3 gives 1.
    s.y = !(y >= 0) ? 0 : y >= 1 ? 1 : y;
    return s;
}

}  // namespace orvana
