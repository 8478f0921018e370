#include "model/capitals.h"

#include "model/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unordered_set>

namespace orvana::Capitals {

using CaptionBuilder::Piece;

namespace {

using text::lowercased;

bool hasUpperCase(std::string_view s) {
    bool upper = false;
    text::forEachScalar(s, [&](char32_t c) { upper = upper || u_isUUppercase(static_cast<UChar32>(c)); });
    return upper;
}

bool isClosing(char c) { return c == '.' || c == ',' || c == '!' || c == '?' || c == ';' || c == ':'; }

}  // namespace

Spellings fromWordList(std::string_view list) {
    std::unordered_set<std::string> lowerWords;  // words the list has in lower case
    std::unordered_map<std::string, std::string> capitalised;
    std::unordered_set<std::string> several;  // lower-case forms with more than one capitalised spelling
    std::size_t from = 0;
    while (from < list.size()) {
        std::size_t end = list.find('\n', from);
        if (end == std::string_view::npos) end = list.size();
        std::string_view word = list.substr(from, end - from);
        // After a last line without a newline, end is list.size() and from lands one past it,
        // which ends the loop.
        from = end + 1;
        if (!word.empty() && word.back() == '\r') word.remove_suffix(1);
        if (word.empty()) continue;
        std::string lower = lowercased(word);
        // A word unchanged by lower-casing only serves to block its capitalised twin. The twin may
        // stand earlier or later in the list, so the blocking waits for the final loop.
        if (lower == word) {
            lowerWords.insert(std::move(lower));
            continue;
        }
        // try_emplace keeps the first spelling seen. The same line twice does no harm, while "Al"
        // followed by "AL" finds "al" taken by another spelling and puts it in several.
        const auto [at, added] = capitalised.try_emplace(lower, word);
        if (!added && at->second != word) several.insert(std::move(lower));
    }
    Spellings out;
    for (auto& [lower, spelling] : capitalised)
        if (!lowerWords.contains(lower) && !several.contains(lower)) out.emplace(lower, std::move(spelling));
    return out;
}

Spellings load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return {};
    return fromWordList(list);
}

const Spellings& english() {
    // Made once, on first use, under the language's guarantee that a static
    // local is initialised by one thread while others wait; never changed.
    static const Spellings table = [] {
        // The first path that is a regular file decides, even if its table comes out empty. The
        // error_code keeps a missing path from throwing.
        for (const char* file : {"/usr/share/dict/american-english", "/usr/share/dict/words"}) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) return load(file);
        }
        return Spellings{};
    }();
    return table;
}

namespace {

// "Mr", "Mrs.", "Dr" and the like: the word after one is a name.
bool isTitle(std::string_view word) {
    if (word.ends_with('.')) word.remove_suffix(1);
    static constexpr std::string_view titles[] = {"mr", "mrs", "ms", "dr", "prof", "mister", "missus"};
    const std::string lower = text::lowercaseAscii(std::string(word));
    for (std::string_view t : titles)
        if (lower == t) return true;
    return false;
}

// The word with its first scalar in title case when it is a lower-case letter.
std::string capitalised(const std::string& word) {
    std::size_t i = 0;
    const char32_t first = text::detail::nextScalar(word, i);
    if (!u_isULowercase(static_cast<UChar32>(first))) return word;
    std::string out;
    // Title case differs from upper case for a few digraph letters: "ǆ" becomes "ǅ" here, not "Ǆ".
    text::appendScalar(out, static_cast<char32_t>(u_totitle(static_cast<UChar32>(first))));
    return out + word.substr(i);
}

// Where a piece's closing punctuation begins (its size when it has none).
std::size_t bareEnd(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && isClosing(text[end - 1])) --end;
    return end;
}

// The piece's text with its word (the text before `end`) written as
// `spelling` and its closing punctuation kept. A sentence's first word
// keeps its capital under an all-lower-case spelling.
std::string respelled(const std::string& text, std::size_t end, std::string spelling) {
    std::size_t i = 0;
    const char32_t first = text::detail::nextScalar(text, i);
    if (u_isUUppercase(static_cast<UChar32>(first)) && !hasUpperCase(spelling)) {
        std::size_t j = 0;
        const char32_t spelled0 = text::detail::nextScalar(spelling, j);
        std::string capital;
        text::appendScalar(capital, static_cast<char32_t>(u_totitle(static_cast<UChar32>(spelled0))));
        spelling = capital + spelling.substr(j);
    }
    return spelling + text.substr(end);
}

// A spelling of several words: its words in lower case and as written.
struct Sequence {
    std::vector<std::string> heard, written;
};

// The spellings of several words (keys with a space), by their first
// word, longest first; `own` wins over `spellings` for the same key.
std::unordered_map<std::string, std::vector<Sequence>> sequences(const Spellings& spellings, const Spellings& own) {
    std::unordered_map<std::string, std::vector<Sequence>> out;
    auto add = [&](const std::string& key, const std::string& spelling) {
        Sequence s{text::splitWhiteSpace(key), text::splitWhiteSpace(spelling)};
        if (s.heard.size() < 2 || s.heard.size() != s.written.size()) return;
        out[s.heard.front()].push_back(std::move(s));
    };
    for (const auto& [key, spelling] : own)
        if (key.find(' ') != std::string::npos) add(key, spelling);
    for (const auto& [key, spelling] : spellings)
        if (key.find(' ') != std::string::npos && !own.contains(key)) add(key, spelling);
    for (auto& [first, list] : out)
        std::stable_sort(list.begin(), list.end(),
                         [](const Sequence& a, const Sequence& b) { return a.heard.size() > b.heard.size(); });
    return out;
}

// The number of pieces from `k` on that `s` spells: all its words, heard in
// a row with no sentence or clause ending between them; 0 when they are not.
std::size_t heardAt(const std::vector<Piece>& pieces, std::size_t k, const Sequence& s) {
    if (pieces.size() - k < s.heard.size()) return 0;
    for (std::size_t n = 0; n < s.heard.size(); ++n) {
        const std::string& text = pieces[k + n].text;
        const std::size_t end = bareEnd(text);
        if (end < text.size() && n + 1 < s.heard.size()) return 0;
        if (lowercased(std::string_view(text).substr(0, end)) != s.heard[n]) return 0;
    }
    return s.heard.size();
}

}  // namespace

std::vector<Piece> apply(std::vector<Piece> pieces, const Spellings& spellings, const Spellings& own) {
    for (std::size_t k = 1; k < pieces.size(); ++k)
        if (isTitle(pieces[k - 1].text)) pieces[k].text = capitalised(pieces[k].text);
    if (spellings.empty() && own.empty()) return pieces;
    const auto several = sequences(spellings, own);
    for (std::size_t k = 0; k < pieces.size();) {
        auto& p = pieces[k];
        const std::size_t end = bareEnd(p.text);
        if (end == 0) {
            ++k;
            continue;
        }
        const std::string lower = lowercased(std::string_view(p.text).substr(0, end));
        // A sequence heard here is written as a whole, each word in its piece.
        std::size_t spelled = 0;
        if (const auto found = several.find(lower); found != several.end())
            for (const auto& s : found->second)
                if ((spelled = heardAt(pieces, k, s)) > 0) {
                    for (std::size_t n = 0; n < spelled; ++n) {
                        auto& q = pieces[k + n];
                        q.text = respelled(q.text, bareEnd(q.text), s.written[n]);
                    }
                    break;
                }
        if (spelled > 0) {
            k += spelled;
            continue;
        }
        const std::string* spelling = nullptr;
        if (const auto mine = own.find(lower); mine != own.end()) spelling = &mine->second;
        else if (const auto listed = spellings.find(lower); listed != spellings.end()) spelling = &listed->second;
        if (spelling && !spelling->empty()) p.text = respelled(p.text, end, *spelling);
        ++k;
    }
    return pieces;
}

}  // namespace orvana::Capitals
