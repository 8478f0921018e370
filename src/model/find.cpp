// Find and replace over caption lines.
//
// A line is searched in UTF-16 (ICU's own form). Without matchCase both the
// query and the line are folded code point by code point; each folded unit
// remembers the code point of the line it came from, so a match is taken
// only where it starts at the first unit of one code point's folding and
// ends at the last unit of another ("s" inside the "ss" of "ß" is no
// match), and its bytes are those of the code points it covers. The
// boundaries are then checked on the line itself: characters always, words
// with wholeWords.
#include "model/find.h"

#include "model/builder.h"
#include "model/text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace orvana::CaptionFind {

namespace {

uint32_t foldOptions(const Options& o) { return o.turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT; }

// Appends the folding of one code point (itself with matchCase) to `out`;
// returns how many units it added.
int32_t appendFolded(icu::UnicodeString& out, UChar32 c, const Options& o) {
    if (o.matchCase) {
        out.append(c);
        return U16_LENGTH(c);
    }
    if (c < 0x80 && !(o.turkic && c == 'I')) {  // the common case, without a call into ICU
        out.append(static_cast<UChar>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        return 1;
    }
    UChar src[2], dest[8];
    int32_t n = 0;
    U16_APPEND_UNSAFE(src, n, c);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = u_strFoldCase(dest, 8, src, n, foldOptions(o), &status);
    if (U_FAILURE(status)) {
        out.append(src, 0, n);
        return n;
    }
    out.append(dest, 0, len);
    return len;
}

// One line prepared for searching.
struct Searchable {
    std::string text;                   // the line's text()
    icu::UnicodeString original;        // the same in UTF-16
    icu::UnicodeString folded;          // folded (or the original with matchCase)
    std::vector<int32_t> unitPoint;     // for each unit of `folded`, the code point it came from
    std::vector<bool> firstUnit;        // the unit starts its code point's folding
    std::vector<std::size_t> pointByte;  // code point → its first byte in `text`; one more entry: text.size()
    std::vector<int32_t> pointUnit;     // code point → its first unit in `original`; one more entry

    Searchable(std::string s, const Options& o) : text(std::move(s)) {
        std::size_t i = 0;
        int32_t point = 0;
        while (i < text.size()) {
            pointByte.push_back(i);
            pointUnit.push_back(original.length());
            const char32_t c = text::detail::nextScalar(text, i);
            original.append(static_cast<UChar32>(c));
            const int32_t units = appendFolded(folded, static_cast<UChar32>(c), o);
            for (int32_t u = 0; u < units; ++u) {
                unitPoint.push_back(point);
                firstUnit.push_back(u == 0);
            }
            ++point;
        }
        pointByte.push_back(text.size());
        pointUnit.push_back(original.length());
    }
};

// Where each word of the line sits in its text(): [start, end) bytes.
std::vector<std::pair<std::size_t, std::size_t>> wordBytes(const CaptionLine& line) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t at = 0;
    for (const Word& w : line.words) {
        out.emplace_back(at, at + w.text.size());
        at += w.text.size() + 1;
    }
    return out;
}

struct Breaks {
    std::unique_ptr<icu::BreakIterator> characters, words;

    Breaks() {
        UErrorCode status = U_ZERO_ERROR;
        characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) characters.reset();
        status = U_ZERO_ERROR;
        words.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) words.reset();
    }
};

void findInLine(const CaptionLine& line, std::size_t index, const icu::UnicodeString& query, const Options& o,
                Breaks& breaks, std::vector<Match>& out) {
    Searchable s(line.text(), o);
    const int32_t length = s.folded.length();
    bool breaksSet = false;  // set on the first candidate: most lines have none
    std::vector<std::pair<std::size_t, std::size_t>> words;
    int32_t at = 0;
    while (at < length) {
        const int32_t a = s.folded.indexOf(query, at);
        if (a < 0) break;
        const int32_t b = a + query.length();
        at = a + 1;
        if (!s.firstUnit[static_cast<std::size_t>(a)] || (b < length && !s.firstUnit[static_cast<std::size_t>(b)])) continue;
        const auto firstPoint = static_cast<std::size_t>(s.unitPoint[static_cast<std::size_t>(a)]);
        const auto endPoint = static_cast<std::size_t>(s.unitPoint[static_cast<std::size_t>(b - 1)]) + 1;
        const int32_t startUnit = s.pointUnit[firstPoint], endUnit = s.pointUnit[endPoint];
        if (!breaksSet) {
            if (breaks.characters) breaks.characters->setText(s.original);
            if (breaks.words) breaks.words->setText(s.original);
            words = wordBytes(line);
            breaksSet = true;
        }
        auto boundary = [&](icu::BreakIterator* it, int32_t unit) { return !it || it->isBoundary(unit); };
        if (!boundary(breaks.characters.get(), startUnit) || !boundary(breaks.characters.get(), endUnit)) continue;
        if (o.wholeWords && (!boundary(breaks.words.get(), startUnit) || !boundary(breaks.words.get(), endUnit))) continue;
        Match m{index, s.pointByte[firstPoint], s.pointByte[endPoint], 0, 0};
        // The words whose bytes the match touches.
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (words[w].second > m.from || w + 1 == words.size()) {
                m.firstWord = w;
                break;
            }
        }
        m.lastWord = m.firstWord;
        while (m.lastWord + 1 < words.size() && words[m.lastWord + 1].first < m.to) ++m.lastWord;
        out.push_back(m);
        at = b;
    }
}

// Replaces matches of one line, which lie in it left to right apart from
// each other. Matches that share a word are taken together; each such group
// keeps the words' ids and times when it keeps its number of words, and
// otherwise the line is rebuilt as a typed edit rebuilds it. Groups are
// done from the last one, so the bytes and words before a group are still
// those the earlier matches name.
CaptionLine replaceInLine(const CaptionLine& line, const std::vector<Match>& matches, const std::string& replacement) {
    const std::string original = line.text();
    struct Group {
        std::size_t first, last;
        std::vector<const Match*> matches;
    };
    std::vector<Group> groups;
    for (const Match& m : matches) {
        if (!groups.empty() && m.firstWord <= groups.back().last) {
            groups.back().last = std::max(groups.back().last, m.lastWord);
            groups.back().matches.push_back(&m);
        } else {
            groups.push_back({m.firstWord, m.lastWord, {&m}});
        }
    }
    // The text with all of them replaced: where a damaged line (an empty
    // word) makes the bytes and the words disagree, the line is rebuilt
    // from it at once.
    std::string all;
    std::size_t copied = 0;
    for (const Match& m : matches) {
        all.append(original, copied, m.from - copied);
        all += replacement;
        copied = m.to;
    }
    all.append(original, copied);

    CaptionLine out = line;
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        const std::string text = out.text();
        const auto words = wordBytes(out);
        if (g->last >= words.size() || text.compare(0, words[g->last].second, original, 0, words[g->last].second) != 0)
            return CaptionBuilder::edit(line, all).value_or(line);
        const std::size_t end = words[g->last].second;
        const std::size_t start = words[g->first].first;
        std::string stretch;
        std::size_t from = start;
        for (const Match* m : g->matches) {
            stretch.append(text, from, m->from - from);
            stretch += replacement;
            from = m->to;
        }
        stretch.append(text, from, end - from);
        auto parts = text::splitWhiteSpace(stretch);
        if (parts.size() == g->last - g->first + 1) {
            for (std::size_t i = 0; i < parts.size(); ++i) {
                Word& w = out.words[g->first + i];
                w.text = std::move(parts[i]);
                w.confidence.reset();  // the user chose it
            }
        } else if (auto edited = CaptionBuilder::edit(out, text.substr(0, start) + stretch + text.substr(end))) {
            out = std::move(*edited);
        }
    }
    return out;
}

bool fits(const CaptionLine& line, const Match& m) {
    const std::size_t size = line.text().size();
    return m.from < m.to && m.to <= size && m.firstWord <= m.lastWord && m.lastWord < line.words.size();
}

}  // namespace

bool turkicLanguage(std::string_view languageID) {
    const std::string_view primary = languageID.substr(0, languageID.find_first_of("-_"));
    const std::string lower = text::lowercaseAscii(std::string(primary));
    return lower == "tr" || lower == "az";
}

std::string normalisedQuery(std::string_view query) {
    std::string out;
    for (const auto& part : text::splitWhiteSpace(query)) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

std::vector<Match> find(const std::vector<CaptionLine>& lines, std::string_view query, const Options& options) {
    std::vector<Match> out;
    const std::string q = normalisedQuery(query);
    if (q.empty()) return out;
    icu::UnicodeString folded;
    text::forEachScalar(q, [&](char32_t c) { appendFolded(folded, static_cast<UChar32>(c), options); });
    Breaks breaks;
    for (std::size_t i = 0; i < lines.size(); ++i) findInLine(lines[i], i, folded, options, breaks, out);
    return out;
}

std::optional<std::string> replacementText(std::string_view replacement) {
    const std::string_view trimmed = text::trimWhiteSpace(replacement);
    if (trimmed.empty()) return std::nullopt;
    bool control = false;
    text::forEachScalar(trimmed, [&](char32_t c) { control = control || u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; });
    if (control) return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::vector<CaptionLine>> replace(const std::vector<CaptionLine>& lines, const Match& match,
                                                std::string_view replacement) {
    auto with = replacementText(replacement);
    if (!with || match.line >= lines.size() || !fits(lines[match.line], match)) return std::nullopt;
    auto out = lines;
    out[match.line] = replaceInLine(lines[match.line], {match}, *with);
    return out;
}

std::optional<Replaced> replaceAll(const std::vector<CaptionLine>& lines, std::string_view query,
                                   const Options& options, std::string_view replacement) {
    auto with = replacementText(replacement);
    if (!with) return std::nullopt;
    const auto matches = find(lines, query, options);
    Replaced out{lines, matches.size()};
    for (std::size_t i = 0; i < matches.size();) {
        std::size_t j = i;
        while (j < matches.size() && matches[j].line == matches[i].line) ++j;
        const std::size_t line = matches[i].line;
        out.lines[line] = replaceInLine(lines[line], {matches.begin() + static_cast<long>(i), matches.begin() + static_cast<long>(j)}, *with);
        i = j;
    }
    return out;
}

}  // namespace orvana::CaptionFind
