/*
 * Turns a recogniser's tokens into words and the words into caption text. spokenWord() and
 * fillerWord() judge one token at a time, and fillerWord() uses spokenWord() to shed a variant
 * marker before its own tests. readable() works on timed pieces: the silence between neighbours
 * decides where sentences end, so the pieces must come in time order. written() then changes
 * spelling for English alone, joining numbers before it looks up capitals and the user's own
 * words.
 */
#include "speech/readable.h"

#include "model/cuts.h"
#include "model/numbers.h"
#include "model/text.h"
#include "model/vocabulary.h"

#include <unicode/uchar.h>

#include <array>

namespace orvana::SpeechText {

std::optional<std::string> spokenWord(std::string_view token) {
    if (token.empty() || token.front() == '<' || token.front() == '[' || token.front() == '+') return std::nullopt;
    // A variant marker is a parenthesised number at the very end.
    if (token.back() == ')') {
        // For "read(2)" `open` is 4 and the text between the brackets is "2", so "read" is left.
        // "()" fails the length test and "a(b)" the digit test; both stay whole.
        const auto open = token.rfind('(');
        if (open != std::string_view::npos && open + 2 < token.size() &&
            token.substr(open + 1, token.size() - open - 2).find_first_not_of("0123456789") == std::string_view::npos)
            token = token.substr(0, open);
    }
    // "(2)" is all marker, so nothing remains of it.
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

std::optional<std::string> fillerWord(std::string_view token) {
    // The length test comes first because "+++" both starts and ends with "++", and its size less
    // 4 would wrap round. "++UM++" has size 6, which leaves the two letters "UM".
    if (token.size() > 4 && token.starts_with("++") && token.ends_with("++")) {
        std::string inner = text::lowercaseAscii(std::string(token.substr(2, token.size() - 4)));
        if (Cuts::isFillerText(inner) && inner.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
            return inner;
        return std::nullopt;
    }
    // Dictionary words are bare lower-case letters, so the test is exact.
    auto word = spokenWord(token);
    if (word && Cuts::isFillerText(*word) && text::lowercaseAscii(*word) == *word &&
        word->find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
        return word;
    return std::nullopt;
}

namespace {

bool isEnglish(std::string_view language) {
    return language == "en" || language.starts_with("en-") || language.starts_with("en_");
}

// "i", "i'm", "i've", "i'll", "i'd" in any case become "I", "I'm", …
bool isPronounI(std::string_view word) {
    static constexpr std::array forms{"i", "i'm", "i've", "i'll", "i'd"};
    for (std::string_view f : forms) {
        if (word.size() != f.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < f.size() && same; ++k) {
            const char c = word[k] >= 'A' && word[k] <= 'Z' ? static_cast<char>(word[k] - 'A' + 'a') : word[k];
            same = c == f[k];
        }
        if (same) return true;
    }
    return false;
}

// The word with its first scalar in title case (a capital for most scripts).
std::string capitalised(const std::string& word) {
    std::size_t i = 0;
    const char32_t first = text::detail::nextScalar(word, i);
    std::string out;
    // u_totitle maps one scalar to one scalar, so "ß", which has no single title-case form, stays
    // as it is.
    text::appendScalar(out, static_cast<char32_t>(u_totitle(static_cast<UChar32>(first))));
    out.append(word, i, std::string::npos);
    return out;
}

}  // namespace

std::vector<CaptionBuilder::Piece> readable(std::vector<CaptionBuilder::Piece> pieces, std::string_view language,
                                            double pause) {
    const bool english = isEnglish(language);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        auto& p = pieces[k];
        // An empty piece has no first scalar to capitalise, but its times still count when its
        // neighbours measure their pauses.
        if (p.text.empty()) continue;
        if (english && isPronounI(p.text)) p.text[0] = 'I';
        // Both sides of a gap make the same test: with a pause of 0.6, a piece ending at 1.0 and
        // the next starting at 1.7 give the first a full stop and the second a capital. The loop
        // changes only text, so the gaps stay as they were given.
        const bool startsSentence = k == 0 || p.start - pieces[k - 1].end >= pause;
        const bool endsSentence = k + 1 == pieces.size() || pieces[k + 1].start - p.end >= pause;
        if (startsSentence) p.text = capitalised(p.text);
        if (endsSentence && !CaptionBuilder::endsSentence(p.text)) p.text += '.';
    }
    return pieces;
}

std::vector<CaptionBuilder::Piece> written(std::vector<CaptionBuilder::Piece> pieces, std::string_view language,
                                           const Rules& rules, const Capitals::Spellings& capitals) {
    if (!isEnglish(language)) return pieces;
    // Digits go first because several pieces may become one, and the spellings must be applied to
    // the pieces that remain.
    if (rules.digits) pieces = SpokenNumbers::asDigits(pieces);
    if (rules.vocabulary.empty()) return Capitals::apply(std::move(pieces), capitals, rules.own);
    auto own = Vocabulary::spellings(rules.vocabulary);
    // Assignment replaces an entry the vocabulary made for the same lower-case word, which is how
    // the user's spelling wins.
    for (const auto& [lower, spelled] : rules.own) own[lower] = spelled;
    return Capitals::apply(std::move(pieces), capitals, own);
}

std::vector<CaptionBuilder::Piece> written(std::vector<CaptionBuilder::Piece> pieces, std::string_view language,
                                           const Rules& rules) {
    // Tested here as well as in the other overload, so that another language never causes the
    // English word list to be read.
    if (!isEnglish(language)) return pieces;
    return written(std::move(pieces), language, rules, Capitals::english());
}

}  // namespace orvana::SpeechText
