// The caption records every other part passes around: a timed Word, a
// CaptionLine (one caption on screen), the CaptionStyle that says how
// captions look, the RGBA colour, and the small vocabularies StyleKind,
// CaptionPosition and CaptionFont. All are plain values; their JSON reading
// is forgiving (a missing or mistyped key takes its default) so that a
// damaged or older project file still opens.
//
// Times are seconds from the start of the source video. Colour components,
// the style's size and y are fractions, not pixels.
#pragma once

#include "model/uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvana {

// A colour in sRGB; each component 0…1, a is opacity.
struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;

    // From colour components already converted to sRGB: no value for fewer
    // than three; r, g, b clamped to 0…1; a is 1 for exactly three
    // components, else the fourth clamped to 0…1.
    [[nodiscard]] static std::optional<RGBA> fromComponents(std::span<const double> c);

    friend bool operator==(const RGBA&, const RGBA&) = default;
};

struct Word {
    Uuid id = Uuid::random();
    std::string text;       // as shown, punctuation attached
    double start = 0;       // seconds
    double end = 0;         // seconds
    bool emphasis = false;  // highlight colour; bigger in the big-word style
    bool filler = false;    // "um", "uh"…: never shown in a caption, only cut (see model/cuts.h)
    // For a recognised word, the estimated chance that it is what was said,
    // 0…1. None for words the user typed, confirmed or took from a script.
    std::optional<double> confidence = std::nullopt;

    friend bool operator==(const Word&, const Word&) = default;
};

struct CaptionLine {
    Uuid id = Uuid::random();
    std::vector<Word> words;  // spoken order
    // Who says it: an index into the project's speakers (model/speakers.h);
    // none when the project has no speakers or the line is nobody's. Written
    // only when set.
    std::optional<int> speaker = std::nullopt;

    // The first word's start; 0 without words.
    [[nodiscard]] double start() const;
    // The largest word end, never less than start(); 0 without words.
    [[nodiscard]] double end() const;
    // The words' texts joined by single spaces.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const CaptionLine&, const CaptionLine&) = default;
};

enum class StyleKind { karaoke, pop, boxed, outline, gradient, lowerThird, typewriter, bigWord };

inline constexpr std::array<StyleKind, 8> allStyleKinds{
    StyleKind::karaoke,  StyleKind::pop,        StyleKind::boxed,      StyleKind::outline,
    StyleKind::gradient, StyleKind::lowerThird, StyleKind::typewriter, StyleKind::bigWord};

[[nodiscard]] std::string_view rawText(StyleKind k);
[[nodiscard]] std::string_view displayTitle(StyleKind k);
[[nodiscard]] std::string_view iconName(StyleKind k);
[[nodiscard]] std::optional<StyleKind> styleKindFromRaw(std::string_view raw);

// A coarse view of CaptionStyle::y; not stored.
enum class CaptionPosition { top, middle, bottom };

inline constexpr std::array<CaptionPosition, 3> allCaptionPositions{
    CaptionPosition::top, CaptionPosition::middle, CaptionPosition::bottom};

[[nodiscard]] std::string_view rawText(CaptionPosition p);
[[nodiscard]] std::string displayTitle(CaptionPosition p);  // "Top", "Middle", "Bottom"
[[nodiscard]] double positionY(CaptionPosition p);          // 0.2, 0.5, 0.78
// The nearest position; bottom or middle only when strictly nearer.
[[nodiscard]] CaptionPosition positionFor(double y);

struct CaptionFont {
    std::string id;     // PostScript name, or "system-black"
    std::string title;  // what the font picker shows

    // The fonts offered to the user, in order.
    [[nodiscard]] static const std::vector<CaptionFont>& all();

    friend bool operator==(const CaptionFont&, const CaptionFont&) = default;
};

struct CaptionStyle {
    StyleKind kind = StyleKind::karaoke;
    std::string font = "system-black";
    double size = 0.075;                // of the output's shorter side; 0.04…0.14
    RGBA text{1, 1, 1, 1};              // main word colour
    RGBA highlight{1, 0.86, 0.1, 1};    // spoken word and emphasis
    RGBA box{0, 0, 0, 0.72};            // box behind the words
    RGBA outline{0, 0, 0, 1};           // outline stroke
    double y = 0.75;                    // vertical centre, 0 top … 1 bottom
    bool uppercase = false;
    // On a vertical frame, rows beside the apps' right-hand buttons wrap
    // short of them (CaptionLayout::arrange). On for new projects; written
    // to the file only when on, so older projects look as they did.
    bool clearOfButtons = false;
    // "Colour by speaker": each speaker's lines are drawn in that speaker's
    // colour (Speakers::styled). Written only when on.
    bool colourBySpeaker = false;

    // The complete style of a kind, keeping only the y, clearOfButtons and
    // colourBySpeaker of `keeping` (lowerThird always sits at 0.86).
    [[nodiscard]] static CaptionStyle preset(StyleKind kind,
                                             const std::optional<CaptionStyle>& keeping = std::nullopt);

    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;
};

// JSON forms. The readers never fail on a JSON object; given anything else
// they return no value (or, for RGBA, also on a missing or non-numeric
// component).
[[nodiscard]] nlohmann::json toJson(const RGBA& c);
[[nodiscard]] nlohmann::json toJson(const Word& w);
[[nodiscard]] nlohmann::json toJson(const CaptionLine& l);
[[nodiscard]] nlohmann::json toJson(const CaptionStyle& s);
[[nodiscard]] std::optional<RGBA> rgbaFromJson(const nlohmann::json& j);
[[nodiscard]] std::optional<Word> wordFromJson(const nlohmann::json& j);
[[nodiscard]] std::optional<CaptionLine> lineFromJson(const nlohmann::json& j);
[[nodiscard]] std::optional<CaptionStyle> styleFromJson(const nlohmann::json& j);

namespace json_read {
// Shared forgiving field readers: the value under key when it has the
// field's type, else nothing.
[[nodiscard]] std::optional<double> number(const nlohmann::json& obj, const char* key);
[[nodiscard]] std::optional<std::string> string(const nlohmann::json& obj, const char* key);
[[nodiscard]] std::optional<bool> boolean(const nlohmann::json& obj, const char* key);
[[nodiscard]] std::optional<Uuid> uuid(const nlohmann::json& obj, const char* key);
}  // namespace json_read

}  // namespace orvana
