/*
 * Walks UTF-8 text by Unicode scalar or by user-perceived character, and builds trimming,
 * splitting, counting, case mapping and emoji removal on those two walks. Scalar loops advance a
 * byte index through `detail::nextScalar`, while the character functions slice between the byte
 * offsets `characterBounds` gets from a per-thread ICU iterator. Functions that return a
 * `string_view` point into their argument, so its storage must outlive the result. Subtitle cues
 * strip emoji first and trim afterwards, since removing an emoji can leave a space at a word's
 * edge.
 */
#include "model/text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace orvana {
namespace text {

namespace detail {
// Needs `i` below `s.size()`. Ill-formed bytes come back as U+FFFD, and `i` still moves forward,
// so loops over damaged text end. Offsets pass through `int32_t`, which bounds the length of text
// this can walk.
char32_t nextScalar(std::string_view s, std::size_t& i) {
    UChar32 c;
    int32_t pos = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(pos);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}
}  // namespace detail

// Surrogates and values above U+10FFFF have no UTF-8 form; for them `error` is set and `out` stays
// as it was.
void appendScalar(std::string& out, char32_t c) {
    uint8_t buf[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buf, n, 4, static_cast<UChar32>(c), error);
    if (error) return;
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool isPunctuationOrSymbol(char32_t c) {
    int32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_P_MASK | U_GC_SM_MASK | U_GC_SC_MASK | U_GC_SK_MASK | U_GC_SO_MASK)) != 0;
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }

// Digits, spaces and punctuation are not strong characters and are passed over, so "12 " followed
// by a Hebrew word gives true. Text without a strong character counts as left to right.
bool startsRightToLeft(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        switch (u_charDirection(static_cast<UChar32>(detail::nextScalar(s, i)))) {
        case U_LEFT_TO_RIGHT: return false;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC: return true;
        default: break;
        }
    }
    return false;
}

// Only letters can fail the test, so text with none, such as "123" or an empty string, gives true.
bool lettersAreLatin(std::string_view s) {
    bool all = true;
    forEachScalar(s, [&](char32_t c) {
        if (isLetter(c) && !(c < 0x250 || (c >= 0x1E00 && c <= 0x1EFF))) all = false;
    });
    return all;
}

namespace {

template <class Pred>
std::string_view trimIf(std::string_view s, Pred drop) {
    // Scan scalars forward to find the first kept one, remembering where
    // the last kept one ends.
    std::size_t i = 0, begin = s.size(), end = 0;
    while (i < s.size()) {
        std::size_t at = i;
        char32_t c = detail::nextScalar(s, i);
        if (!drop(c)) {
            // `begin` still equal to `s.size()` means nothing was kept yet, as `at` is always
            // smaller. For " ab " the result is `begin` 1 and `end` 3.
            if (begin == s.size()) begin = at;
            end = i;
        }
    }
    if (begin >= end) return {};
    return s.substr(begin, end - begin);
}


// Unlike `isWhiteSpace`, this leaves line breaks in place, but it does take no-break spaces.
bool isSpaceOrTab(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Grapheme iteration needs a break iterator; making one is costly, so each
// thread keeps one and re-targets it.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> bi(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // The initialiser runs once per thread, so a failure leaves that thread with a null
        // iterator and `characterBounds` steps by scalar instead.
        if (U_FAILURE(status)) bi.reset();
        return bi;
    }();
    return it.get();
}

// Byte offsets of character boundaries of s, starting with 0 and ending with s.size().
std::vector<std::size_t> characterBounds(std::string_view s) {
    std::vector<std::size_t> bounds{0};
    if (s.empty()) return bounds;
    icu::BreakIterator* bi = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    if (bi == nullptr || U_FAILURE(status)) {
        // Without ICU data fall back to scalars.
        std::size_t i = 0;
        while (i < s.size()) {
            detail::nextScalar(s, i);
            bounds.push_back(i);
        }
        if (ut) utext_close(ut);
        return bounds;
    }
    bi->setText(ut, status);
    // The iterator runs over the UTF-8 `UText`, so its positions are byte offsets that can index
    // `s` directly.
    for (int32_t b = bi->next(); b != icu::BreakIterator::DONE; b = bi->next())
        bounds.push_back(static_cast<std::size_t>(b));
    // Detach the iterator from the UText before closing it.
    bi->setText(icu::UnicodeString());
    utext_close(ut);
    if (bounds.back() != s.size()) bounds.push_back(s.size());
    return bounds;
}

}  // namespace

std::string_view trimWhiteSpace(std::string_view s) { return trimIf(s, isWhiteSpace); }

std::string_view trimSpacesAndTabs(std::string_view s) { return trimIf(s, isSpaceOrTab); }

std::vector<std::string> splitWhiteSpace(std::string_view s) {
    std::vector<std::string> parts;
    std::string current;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t at = i;
        char32_t c = detail::nextScalar(s, i);
        if (isWhiteSpace(c)) {
            if (!current.empty()) parts.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it must be emptied before the next
            // part is gathered.
            current.clear();
        } else {
            current.append(s.substr(at, i - at));
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

std::size_t characterCount(std::string_view s) { return characterBounds(s).size() - 1; }

std::string firstCharacters(std::string_view s, std::size_t n) {
    auto bounds = characterBounds(s);
    // Three characters give four bounds: `n` = 3 returns everything, `n` = 2 cuts at `bounds[2]`.
    if (n + 1 >= bounds.size()) return std::string(s);
    return std::string(s.substr(0, bounds[n]));
}

std::string_view lastCharacter(std::string_view s) {
    auto bounds = characterBounds(s);
    if (bounds.size() < 2) return {};
    std::size_t from = bounds[bounds.size() - 2];
    return s.substr(from);
}

// Looks only at the first scalar of each character, so "e" with a combining accent counts once.
std::size_t letterCount(std::string_view s) {
    auto bounds = characterBounds(s);
    std::size_t n = 0;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        std::size_t i = bounds[k];
        if (isLetter(detail::nextScalar(s, i))) ++n;
    }
    return n;
}

// Bytes of multi-byte UTF-8 sequences lie outside A to Z and pass through unchanged.
std::string lowercaseAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The root locale keeps the result independent of the user's language. The text may grow: "ß"
// becomes "SS".
std::string uppercased(std::string_view s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string lowercased(std::string_view s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace text

namespace CaptionText {

std::string stripEmoji(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    text::forEachScalar(s, [&](char32_t c) {
        auto u = static_cast<UChar32>(c);
        // Digits, "#" and "©" also carry the Emoji property, and the 0x2100 bound keeps them.
        // Variation selectors, joiners, skin tones and tag characters go too, so no invisible
        // remains of a sequence stay behind.
        bool drop = c == 0xFE0F || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) ||
                    (c >= 0xE0020 && c <= 0xE007F) ||
                    u_hasBinaryProperty(u, UCHAR_EMOJI_PRESENTATION) ||
                    (u_hasBinaryProperty(u, UCHAR_EMOJI) && c > 0x2100);
        if (!drop) text::appendScalar(out, c);
    });
    return out;
}

}  // namespace CaptionText
}  // namespace orvana
