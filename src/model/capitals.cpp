/*
 * Builds a table from lower-case words to their capitalised spellings and rewrites caption pieces
 * with it. load() passes a file's bytes to fromWordList(), and english() keeps the table of the
 * first system list it finds for the rest of the run. apply() touches no shared state: it works on
 * its own copy of the pieces and on the tables it is given. It makes two passes in a fixed order,
 * first the capitals after titles, then the lookups, so a listed spelling has the last word.
 */
#include "model/capitals.h"

#include "model/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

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

}  // namespace

std::vector<Piece> apply(std::vector<Piece> pieces, const Spellings& spellings, const Spellings& own) {
    // Runs before the early return, so titles count even when both tables are empty.
    for (std::size_t k = 1; k < pieces.size(); ++k)
        if (isTitle(pieces[k - 1].text)) pieces[k].text = capitalised(pieces[k].text);
    if (spellings.empty() && own.empty()) return pieces;
    for (auto& p : pieces) {
        // For "london!?" end becomes 6: "london" is looked up and "!?" is put back at the end. A
        // piece of nothing but such marks is skipped.
        std::size_t end = p.text.size();
        while (end > 0 && isClosing(p.text[end - 1])) --end;
        if (end == 0) continue;
        const std::string_view word = std::string_view(p.text).substr(0, end);
        const std::string lower = lowercased(word);
        auto found = own.find(lower);
        if (found == own.end()) {
            found = spellings.find(lower);
            if (found == spellings.end()) continue;
        }
        std::string written = found->second;
        // An empty spelling in own leaves the word as it is; spellings is not tried for it.
        if (written.empty()) continue;
        // A sentence's first word keeps its capital under an all-lower-case spelling.
        std::size_t i = 0;
        const char32_t first = text::detail::nextScalar(word, i);
        // A spelling with a capital anywhere is used as it stands: with "eBook" listed, "Ebook"
        // becomes "eBook" even at the start of a sentence.
        if (u_isUUppercase(static_cast<UChar32>(first)) && !hasUpperCase(written)) {
            std::size_t j = 0;
            const char32_t own0 = text::detail::nextScalar(written, j);
            std::string capital;
            text::appendScalar(capital, static_cast<char32_t>(u_totitle(static_cast<UChar32>(own0))));
            written = capital + written.substr(j);
        }
        // word is a view into p.text, so it must not be used after this assignment.
        p.text = written + p.text.substr(end);
    }
    return pieces;
}

}  // namespace orvana::Capitals
