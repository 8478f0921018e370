#include "render/bidi.h"

#include "model/text.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace orvana {

bool LineBidi::plain() const {
    return !rightToLeft && std::all_of(wordLevels.begin(), wordLevels.end(), [](std::uint8_t l) { return l == 0; });
}

namespace Bidi {

namespace {

struct BidiDeleter {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};

bool strong(char32_t c) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC: return true;
    default: return false;
    }
}

// Whether a character can make any level other than 0: right-to-left
// letters and numbers, and the explicit direction controls.
bool movesText(char32_t c) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
    case U_EUROPEAN_NUMBER:
    case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_TERMINATOR:
    case U_COMMON_NUMBER_SEPARATOR:
    case U_BLOCK_SEPARATOR:
    case U_SEGMENT_SEPARATOR:
    case U_WHITE_SPACE_NEUTRAL:
    case U_OTHER_NEUTRAL:
    case U_DIR_NON_SPACING_MARK:
    case U_BOUNDARY_NEUTRAL: return false;
    default: return true;
    }
}

// Runs the algorithm over `parts` joined by single spaces and hands back,
// per part, the level of each of its bytes. The text goes to ICU as UTF-16
// converted here, scalar by scalar, so that bytes and code units stay in
// step even for malformed UTF-8 (each bad byte is one U+FFFD).
std::vector<std::vector<std::uint8_t>> resolve(const std::vector<std::string_view>& parts, bool& rightToLeft) {
    // Most captions are left to right throughout: every level is 0, and
    // ICU need not be asked on every frame.
    bool plain = true;
    for (std::string_view s : parts) {
        for (std::size_t i = 0; i < s.size() && plain;) {
            const auto byte = static_cast<unsigned char>(s[i]);
            if (byte < 0x80) {
                ++i;
                continue;
            }
            plain = !movesText(text::detail::nextScalar(s, i));
        }
    }
    if (plain) {
        rightToLeft = false;
        std::vector<std::vector<std::uint8_t>> out;
        out.reserve(parts.size());
        for (std::string_view s : parts) out.emplace_back(s.size(), 0);
        return out;
    }
    std::vector<UChar> units;
    std::vector<std::vector<std::int32_t>> unitOfByte(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (p > 0) units.push_back(u' ');
        std::string_view s = parts[p];
        unitOfByte[p].resize(s.size());
        for (std::size_t i = 0; i < s.size();) {
            std::size_t at = i;
            char32_t c = text::detail::nextScalar(s, i);
            for (std::size_t b = at; b < i; ++b) unitOfByte[p][b] = static_cast<std::int32_t>(units.size());
            if (c <= 0xFFFF) {
                units.push_back(static_cast<UChar>(c));
            } else {
                units.push_back(U16_LEAD(c));
                units.push_back(U16_TRAIL(c));
            }
        }
    }
    std::vector<std::vector<std::uint8_t>> out(parts.size());
    rightToLeft = false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiDeleter> bidi{ubidi_openSized(static_cast<std::int32_t>(units.size()), 0, &status)};
    if (U_SUCCESS(status))
        ubidi_setPara(bidi.get(), units.data(), static_cast<std::int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr,
                      &status);
    const UBiDiLevel* levels = nullptr;
    if (U_SUCCESS(status) && !units.empty()) levels = ubidi_getLevels(bidi.get(), &status);
    if (U_SUCCESS(status) && !units.empty()) rightToLeft = (ubidi_getParaLevel(bidi.get()) & 1) != 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        out[p].resize(parts[p].size(), rightToLeft ? 1 : 0);
        if (!levels || !U_SUCCESS(status)) continue;
        for (std::size_t b = 0; b < parts[p].size(); ++b) out[p][b] = levels[unitOfByte[p][b]];
    }
    return out;
}

}  // namespace

LineBidi analyse(const std::vector<Word>& words) {
    std::vector<std::string_view> parts;
    parts.reserve(words.size());
    for (const auto& w : words) parts.push_back(w.text);
    LineBidi out;
    out.levels = resolve(parts, out.rightToLeft);
    out.wordLevels.reserve(words.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::string_view s = words[w].text;
        const auto& levels = out.levels[w];
        std::uint8_t level = levels.empty() ? (out.rightToLeft ? 1 : 0) : levels.front();
        for (std::size_t i = 0; i < s.size();) {
            std::size_t at = i;
            if (strong(text::detail::nextScalar(s, i))) {
                level = levels[at];
                break;
            }
        }
        out.wordLevels.push_back(level);
    }
    return out;
}

std::vector<std::uint8_t> levels(std::string_view text) {
    bool rightToLeft = false;
    return std::move(resolve({text}, rightToLeft).front());
}

std::vector<std::size_t> visualOrder(std::span<const std::uint8_t> levels) {
    std::vector<std::size_t> order(levels.size());
    if (levels.empty()) return order;
    std::vector<std::int32_t> map(levels.size());
    // ubidi_reorderVisual only reads the levels; 126 and above are not
    // levels at all, so they are clamped to the deepest one.
    std::vector<UBiDiLevel> clamped(levels.begin(), levels.end());
    for (auto& l : clamped) l = std::min<UBiDiLevel>(l, UBIDI_MAX_EXPLICIT_LEVEL + 1);
    ubidi_reorderVisual(clamped.data(), static_cast<std::int32_t>(clamped.size()), map.data());
    for (std::size_t v = 0; v < map.size(); ++v)
        order[v] = map[v] >= 0 && static_cast<std::size_t>(map[v]) < levels.size() ? static_cast<std::size_t>(map[v]) : v;
    return order;
}

void reorder(LineLayout& layout, const LineBidi& bidi, const CaptionStyle& style, Size canvas) {
    const std::size_t n = layout.wordRects.size();
    if (bidi.wordLevels.size() != n || layout.wordRows.size() != n || bidi.plain()) return;
    double right = canvas.width;
    if (!layout.rowRects.empty())
        if (auto edge = CaptionLayout::buttonsEdge(style, canvas, layout.rowRects.front().minY(),
                                                   layout.rowRects.back().maxY()))
            right = *edge;
    for (std::size_t row = 0; row < layout.rowRects.size(); ++row) {
        std::vector<std::size_t> words;
        for (std::size_t i = 0; i < n; ++i)
            if (layout.wordRows[i] == row) words.push_back(i);
        if (words.empty()) continue;
        // The gap between neighbours is the same all along a row.
        double widths = 0;
        for (std::size_t i : words) widths += layout.wordRects[i].width;
        Rect& rowRect = layout.rowRects[row];
        const double gap = words.size() > 1 ? (rowRect.width - widths) / static_cast<double>(words.size() - 1) : 0;
        double x = rowRect.x;
        if (bidi.rightToLeft && style.kind == StyleKind::lowerThird) {
            // Mirrored: against the right margin, or the apps' buttons when
            // the rows keep clear of them.
            x = std::min(canvas.width - rowRect.maxX(), right - rowRect.width);
            rowRect.x = x;
        }
        std::vector<std::uint8_t> levels;
        for (std::size_t i : words) levels.push_back(bidi.wordLevels[i]);
        for (std::size_t v : visualOrder(levels)) {
            Rect& r = layout.wordRects[words[v]];
            r.x = x;
            x += r.width + gap;
        }
    }
}

}  // namespace Bidi
}  // namespace orvana
