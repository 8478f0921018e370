/*
 * Decides which caption words go to the dictionary and in what form, and puts corrections back
 * into the text. stripped() is the common ground: the user's words, the checked words and the part
 * replaced() swaps are all cut by it, so they agree on where a word begins and ends.
 */
#include "model/spelling.h"

#include "model/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace orvana::Spelling {

namespace {

// Marks count as part of a word, so a combining accent at its end is not stripped off as a symbol.
bool wordCharacter(UChar32 c) { return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

}  // namespace

std::string_view stripped(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        // Ill-formed UTF-8 gives a negative c and is skipped like punctuation. `begin` moves only
        // after the test, so it stops at the start of the first word character.
        U8_NEXT(s, next, length, c);
        if (c >= 0 && wordCharacter(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, begin, previous, c);
        if (c >= 0 && wordCharacter(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

UserWords userWords(const std::vector<std::string>& entries) {
    UserWords out;
    for (const std::string& entry : entries)
        for (const std::string& part : text::splitWhiteSpace(entry))
            if (const auto w = stripped(part); !w.empty()) out.lowered.insert(text::lowercased(w));
    return out;
}

std::optional<std::string_view> toCheck(const Word& w, const UserWords& words) {
    // The result is a view into w.text, valid only as long as that string is.
    const std::string_view form = stripped(w.text);
    if (form.empty()) return std::nullopt;
    bool letter = false, digit = false, first = true, capital = false;
    text::forEachScalar(form, [&](char32_t c) {
        const auto u = static_cast<UChar32>(c);
        letter = letter || u_isalpha(u);
        digit = digit || u_isdigit(u);
        if (first) capital = u_isupper(u) || u_istitle(u);
        first = false;
    });
    if (!letter || digit) return std::nullopt;
    // The capital is that of the stripped form, so an opening quote does not hide it. A
    // capitalised word that carries a confidence is still checked.
    if (capital && !w.confidence) return std::nullopt;
    if (!words.lowered.empty() && words.lowered.contains(text::lowercased(form))) return std::nullopt;
    return form;
}

std::unordered_set<Uuid> misspelled(const std::vector<CaptionLine>& lines, const UserWords& words, const Known& known) {
    std::unordered_set<Uuid> out;
    for (const CaptionLine& line : lines)
        for (const Word& w : line.words)
            if (const auto form = toCheck(w, words); form && !known(*form)) out.insert(w.id);
    return out;
}

std::string replaced(std::string_view text, std::string_view replacement) {
    const std::string_view form = stripped(text);
    if (form.empty()) return std::string(replacement);
    // stripped() returns a view into `text`, so the pointer difference is the length of the
    // leading punctuation: 1 for "(Dashwod)".
    const auto at = static_cast<std::size_t>(form.data() - text.data());
    std::string out(text.substr(0, at));
    out += replacement;
    out += text.substr(at + form.size());
    return out;
}

}  // namespace orvana::Spelling
