#include "model/line_breaks.h"

#include "model/builder.h"
#include "model/text.h"

#include <algorithm>
#include <limits>
#include <span>

namespace orvana::CaptionBuilder {

namespace {

// The words of one language that say where a break falls well.
struct BreakWords {
    // A break after one of these leaves the line hanging: the word leads
    // into what follows it.
    std::span<const std::string_view> leadIn;
    // A break before one of these reads well: the word opens a clause or
    // a phrase.
    std::span<const std::string_view> opens;
};

constexpr std::string_view englishLeadIn[] = {
    "a", "an", "the",                                                                         // articles
    "my", "your", "his", "her", "its", "our", "their", "this", "these", "those", "every", "each",  // determiners
    "to", "of", "in", "on", "at", "with", "without", "for", "from", "into", "onto", "by", "about",
    "over", "under", "through", "between", "against", "during", "after", "before", "than",  // prepositions
    "and", "but", "or", "nor", "because", "if", "that", "whether",                          // conjunctions
};

constexpr std::string_view englishOpens[] = {
    "and", "but", "or", "nor", "so", "yet", "because", "since", "although", "though", "while", "whereas",
    "unless", "until", "if", "when", "whenever", "where", "wherever", "whether", "that", "which", "who",
    "whom", "whose", "than", "to", "of", "in", "on", "at", "with", "without", "for", "from", "into",
    "onto", "by", "about", "over", "under", "through", "between", "against", "during", "after", "before",
};

constexpr BreakWords english{englishLeadIn, englishOpens};

// The lists for a BCP 47 tag, by its language subtag; none for a language
// without them.
const BreakWords* breakWords(std::string_view language) {
    const std::string primary = text::lowercaseAscii(std::string(language.substr(0, language.find_first_of("-_"))));
    if (primary.empty() || primary == "en") return &english;
    return nullptr;
}

bool listed(std::span<const std::string_view> list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The word as the lists hold it: without punctuation or symbols around
// it, in lower case.
std::string key(std::string_view s) {
    std::vector<char32_t> scalars;
    text::forEachScalar(s, [&](char32_t c) { scalars.push_back(c); });
    std::size_t b = 0, e = scalars.size();
    while (b < e && text::isPunctuationOrSymbol(scalars[b])) ++b;
    while (e > b && text::isPunctuationOrSymbol(scalars[e - 1])) --e;
    std::string out;
    for (std::size_t i = b; i < e; ++i) text::appendScalar(out, scalars[i]);
    return text::lowercased(out);
}

// Whether the word ends on a comma, semicolon, colon or dash, closing
// quotes and brackets aside.
bool endsOnPause(std::string_view s) {
    static constexpr std::string_view closers[] = {"\"", "'", ")", "]", "\u201D", "\u2019", "\u00BB"};
    static constexpr std::string_view pauses[] = {",", ";", ":", "\u2014", "\u2013"};
    while (!s.empty()) {
        const std::string_view last = text::lastCharacter(s);
        if (std::find(std::begin(closers), std::end(closers), last) == std::end(closers)) break;
        s.remove_suffix(last.size());
    }
    if (s.ends_with("--")) return true;
    const std::string_view last = text::lastCharacter(s);
    return std::find(std::begin(pauses), std::end(pauses), last) != std::end(pauses);
}

// Costs, in whole numbers so that equal choices compare equal. A break's
// own cost (negative where it reads well) weighs against the lines it
// makes; moving a break from where group() put it costs a little per word,
// so that nothing moves without a reason. A line of one word in a stretch
// of three words or more costs more than any break: most at the end of a
// sentence, where it hangs after the rest, less at its start, a little
// elsewhere.
constexpr int afterPause = -30, afterLeadIn = 30, beforeOpening = -15, perWordMoved = 1;
constexpr int endOrphan = 100, startOrphan = 80, loneWord = 10;

struct Limits {
    std::size_t maxWords;
    int maxChars;
    double maxGap, maxDuration;
};

bool fits(std::span<const Word> words, const Limits& limits) {
    if (words.empty() || words.size() > limits.maxWords) return false;
    double end = words.front().end;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].start - words[i - 1].end > limits.maxGap) return false;
        if (sentenceEndsBetween(words[i - 1].text, words[i].text)) return false;
        end = std::max(end, words[i].end);
    }
    if (end - words.front().start > limits.maxDuration) return false;
    return limits.maxChars <= 0 ||
           lineCharacters({words.begin(), words.end()}) <= static_cast<std::size_t>(limits.maxChars);
}

// One stretch of lines as one run of words, with what the search below
// asks of them worked out once.
class Stretch {
public:
    Stretch(const std::vector<Word>& words, const Limits& limits, const BreakWords& lists)
        : words_(words), limits_(limits), characters_(words.size()), breakCost_(words.size(), 0) {
        std::vector<std::string> keys(words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            characters_[i] = text::characterCount(words[i].text);
            keys[i] = key(words[i].text);
        }
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (endsOnPause(words[i - 1].text)) {
                breakCost_[i] = afterPause;
                continue;
            }
            if (listed(lists.leadIn, keys[i - 1])) breakCost_[i] += afterLeadIn;
            if (listed(lists.opens, keys[i])) breakCost_[i] += beforeOpening;
        }
    }

    // The cost of a break before word i (0 < i < size).
    [[nodiscard]] int breakCost(std::size_t i) const { return breakCost_[i]; }

    // Whether words from…to-1 make a line within the limits. (No sentence
    // ends inside a stretch.)
    [[nodiscard]] bool fits(std::size_t from, std::size_t to) const {
        if (to <= from || to - from > limits_.maxWords) return false;
        std::size_t characters = characters_[from];
        double end = words_[from].end;
        for (std::size_t i = from + 1; i < to; ++i) {
            if (words_[i].start - words_[i - 1].end > limits_.maxGap) return false;
            characters += 1 + characters_[i];
            end = std::max(end, words_[i].end);
        }
        return end - words_[from].start <= limits_.maxDuration &&
               (limits_.maxChars <= 0 || characters <= static_cast<std::size_t>(limits_.maxChars));
    }

private:
    const std::vector<Word>& words_;
    Limits limits_;
    std::vector<std::size_t> characters_;
    std::vector<int> breakCost_;
};

// New breaks for a stretch of lines over `words`, whose breaks group()
// put before the words at `breaks`: the cheapest way to cut the stretch
// into as many lines, each within the limits. A break moves at most a
// line's worth of words either way, which keeps the search linear in the
// stretch's length (a script without punctuation is one long stretch).
// The breaks as they are cost nothing beyond themselves, so a way is
// always found.
std::vector<std::size_t> bestBreaks(const std::vector<Word>& words, const std::vector<std::size_t>& breaks,
                                    bool startsSentence, bool endsSentence_, const Limits& limits,
                                    const BreakWords& lists) {
    const Stretch stretch(words, limits, lists);
    const std::size_t n = words.size(), count = breaks.size() + 1, reach = limits.maxWords;
    // Where the start of line j may fall (j == count: the stretch's end);
    // every line keeps at least one word.
    auto lowest = [&](std::size_t j) -> std::size_t {
        if (j == 0 || j == count) return j == 0 ? 0 : n;
        return std::max(j, breaks[j - 1] > reach ? breaks[j - 1] - reach : 0);
    };
    auto highest = [&](std::size_t j) -> std::size_t {
        if (j == 0 || j == count) return j == 0 ? 0 : n;
        return std::min(n - (count - j), breaks[j - 1] + reach);
    };
    constexpr int none = std::numeric_limits<int>::max();
    // cost[j][p - lowest(j)]: the cheapest cut of the words before p into
    // j lines; from[j][…]: where the last of those lines starts.
    std::vector<std::vector<int>> cost(count + 1);
    std::vector<std::vector<std::size_t>> from(count + 1);
    for (std::size_t j = 0; j <= count; ++j) {
        cost[j].assign(highest(j) - lowest(j) + 1, none);
        from[j].assign(highest(j) - lowest(j) + 1, 0);
    }
    cost[0][0] = 0;
    for (std::size_t j = 1; j <= count; ++j) {
        for (std::size_t p = lowest(j); p <= highest(j); ++p) {
            for (std::size_t q = lowest(j - 1); q <= highest(j - 1) && q < p; ++q) {
                const int before = cost[j - 1][q - lowest(j - 1)];
                if (before == none || !stretch.fits(q, p)) continue;
                int c = before;
                if (p - q == 1 && n >= 3)
                    c += j == 1 && startsSentence ? startOrphan : j == count && endsSentence_ ? endOrphan : loneWord;
                if (j < count) {
                    const std::size_t was = breaks[j - 1];
                    c += stretch.breakCost(p) + perWordMoved * static_cast<int>(p > was ? p - was : was - p);
                }
                int& best = cost[j][p - lowest(j)];
                if (c < best) best = c, from[j][p - lowest(j)] = q;
            }
        }
    }
    if (cost[count][0] == none) return breaks;
    std::vector<std::size_t> out(count - 1);
    std::size_t p = n;
    for (std::size_t j = count; j > 1; --j) {
        p = from[j][p - lowest(j)];
        out[j - 2] = p;
    }
    return out;
}

}  // namespace

std::vector<CaptionLine> readable(const std::vector<CaptionLine>& lines, std::string_view language, int maxWords,
                                  int maxChars, double maxGap, double maxDuration) {
    const BreakWords* lists = breakWords(language);
    if (!lists) return lines;
    const Limits limits{static_cast<std::size_t>(std::max(maxWords, 1)), maxChars, maxGap, maxDuration};
    auto fitting = [&](const CaptionLine& l) { return fits(l.words, limits); };
    // Whether the words of a and b, one after the other, are one stretch of one voice.
    auto joined = [&](const CaptionLine& a, const CaptionLine& b) {
        const Word &last = a.words.back(), &next = b.words.front();
        return a.speaker == b.speaker && next.start - last.end <= maxGap && !sentenceEndsBetween(last.text, next.text);
    };

    std::vector<CaptionLine> out;
    out.reserve(lines.size());
    std::size_t i = 0;
    while (i < lines.size()) {
        std::size_t j = i + 1;
        if (fitting(lines[i]))
            while (j < lines.size() && fitting(lines[j]) && joined(lines[j - 1], lines[j])) ++j;
        if (j - i < 2) {
            out.push_back(lines[i++]);
            continue;
        }
        std::vector<Word> words;
        std::vector<std::size_t> breaks;
        for (std::size_t k = i; k < j; ++k) {
            if (k > i) breaks.push_back(words.size());
            words.insert(words.end(), lines[k].words.begin(), lines[k].words.end());
        }
        const bool startsSentence =
            i == 0 || lines[i - 1].words.empty() ||
            sentenceEndsBetween(lines[i - 1].words.back().text, words.front().text);
        const bool endsSentence_ = j == lines.size() || lines[j].words.empty() ||
                                   sentenceEndsBetween(words.back().text, lines[j].words.front().text);
        const auto moved = bestBreaks(words, breaks, startsSentence, endsSentence_, limits, *lists);
        for (std::size_t k = i; k < j; ++k) {
            const std::size_t from = k == i ? 0 : moved[k - i - 1], to = k + 1 == j ? words.size() : moved[k - i];
            CaptionLine line = lines[k];
            if (!std::equal(line.words.begin(), line.words.end(), words.begin() + static_cast<std::ptrdiff_t>(from),
                            words.begin() + static_cast<std::ptrdiff_t>(to))) {
                line.id = Uuid::random();
                line.words.assign(words.begin() + static_cast<std::ptrdiff_t>(from),
                                  words.begin() + static_cast<std::ptrdiff_t>(to));
            }
            out.push_back(std::move(line));
        }
        i = j;
    }
    return out;
}

std::vector<CaptionLine> groupReadably(const std::vector<Word>& words, std::string_view language, int maxWords,
                                       int maxChars, double maxGap, double maxDuration) {
    return readable(group(words, maxWords, maxGap, maxDuration, maxChars), language, maxWords, maxChars, maxGap,
                    maxDuration);
}

std::vector<CaptionLine> regroupReadably(const std::vector<CaptionLine>& lines, std::string_view language,
                                         int maxWords, int maxChars) {
    return readable(regroup(lines, maxWords, maxChars), language, maxWords, maxChars);
}

}  // namespace orvana::CaptionBuilder
