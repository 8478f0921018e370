// Unicode questions about caption text, answered by ICU. Text is UTF-8
// everywhere; malformed bytes count as U+FFFD. "Characters" are
// user-perceived characters (extended grapheme clusters), as a reader would
// count them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvana {

namespace text {

// Calls f(char32_t) for every Unicode scalar of s, in order.
template <class F>
void forEachScalar(std::string_view s, F&& f);

[[nodiscard]] bool isWhiteSpace(char32_t c);           // Unicode White_Space
[[nodiscard]] bool isPunctuationOrSymbol(char32_t c);  // P*, Sm, Sc, Sk, So
[[nodiscard]] bool isLetter(char32_t c);               // general category L*
// True when every letter of s is a Latin one (an English voice can say it).
[[nodiscard]] bool lettersAreLatin(std::string_view s);

// Removes White_Space (line breaks included) from both ends.
[[nodiscard]] std::string_view trimWhiteSpace(std::string_view s);
// Removes space separators (Zs) and tabs from both ends; line breaks stay.
[[nodiscard]] std::string_view trimSpacesAndTabs(std::string_view s);
// Splits at White_Space characters, dropping empty parts.
[[nodiscard]] std::vector<std::string> splitWhiteSpace(std::string_view s);

[[nodiscard]] std::size_t characterCount(std::string_view s);
// The first n characters of s (all of s when it has fewer).
[[nodiscard]] std::string firstCharacters(std::string_view s, std::size_t n);
// The last character of s, empty for an empty text.
[[nodiscard]] std::string_view lastCharacter(std::string_view s);
// Number of characters whose first scalar is a letter.
[[nodiscard]] std::size_t letterCount(std::string_view s);
// Full Unicode upper-casing, independent of locale ("ß" becomes "SS").
[[nodiscard]] std::string uppercased(std::string_view s);
// Full Unicode lower-casing, independent of locale.
[[nodiscard]] std::string lowercased(std::string_view s);
// A–Z lowered, every other byte kept: for file names and extensions.
[[nodiscard]] std::string lowercaseAscii(std::string s);
// True when the first character with a strong direction is a right-to-left
// one (Hebrew, Arabic, …): the base direction the Unicode bidirectional
// algorithm gives a paragraph of s. False for text with no strong character.
[[nodiscard]] bool startsRightToLeft(std::string_view s);

void appendScalar(std::string& out, char32_t c);

namespace detail {
char32_t nextScalar(std::string_view s, std::size_t& i);
}

template <class F>
void forEachScalar(std::string_view s, F&& f) {
    std::size_t i = 0;
    while (i < s.size()) f(detail::nextScalar(s, i));
}

}  // namespace text

namespace CaptionText {
// The text without emoji: drops variation selector 16, zero-width joiners,
// skin-tone modifiers, tag characters, Emoji_Presentation scalars and Emoji
// scalars above U+2100. Keeps digits, '#', '*', ©, ® and ‼. Not trimmed.
[[nodiscard]] std::string stripEmoji(std::string_view s);
}  // namespace CaptionText

}  // namespace orvana
