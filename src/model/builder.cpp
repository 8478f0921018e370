/*
 * Turns timed pieces of text into words and caption lines, edits those lines, and finds the line
 * showing at a given time. words() gives each piece's time to its words through retime(), group()
 * cuts the words into lines, and regroup() flattens lines back into words and cuts them again. The
 * editing functions keep no state: they work on a copy and return it, or the lines unchanged when
 * an index is out of range. index() searches by halves, so it needs lines ordered by start.
 */
#include "model/builder.h"

#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <unicode/uchar.h>

namespace orvana {

std::vector<CaptionLine> sortedByStart(std::vector<CaptionLine> lines) {
    // Stable, so that lines starting at the same moment keep their order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const CaptionLine& a, const CaptionLine& b) { return a.start() < b.start(); });
    return lines;
}

namespace CaptionBuilder {

namespace {

bool onlyPunctuationOrSymbols(std::string_view s) {
    bool all = true;
    // Empty text would count as punctuation too; words() drops it before asking.
    text::forEachScalar(s, [&](char32_t c) { all = all && text::isPunctuationOrSymbol(c); });
    return all;
}

bool validIndex(int i, std::size_t count) { return i >= 0 && static_cast<std::size_t>(i) < count; }

// The word without the quotes and brackets around it, in ASCII lower case.
std::string bare(std::string_view s) {
    auto isWrapper = [](char c) { return c == '"' || c == '\'' || c == '(' || c == ')' || c == '[' || c == ']'; };
    while (!s.empty() && isWrapper(s.front())) s.remove_prefix(1);
    while (!s.empty() && isWrapper(s.back())) s.remove_suffix(1);
    return text::lowercaseAscii(std::string(s));
}

// Whether the word's first letter is a capital one.
bool startsWithCapital(std::string_view s) {
    bool capital = false, seen = false;
    text::forEachScalar(s, [&](char32_t c) {
        // Quotes and digits before the first letter are passed over. Text without a letter is not
        // capital, so "etc." before "2024" does not end the sentence.
        if (seen || !text::isLetter(c)) return;
        seen = true;
        capital = u_isupper(static_cast<UChar32>(c));
    });
    return capital;
}

// A full stop that ends an abbreviation ends no sentence: titles before a
// name and "e.g." or "i.e." never do; "etc." does only when a capital
// letter follows.
bool sentenceGoesOn(std::string_view last, std::string_view next) {
    static constexpr std::string_view inside[] = {"mr.", "mrs.", "ms.", "dr.", "st.", "prof.", "e.g.", "i.e.", "vs."};
    const std::string word = bare(last);
    if (std::find(std::begin(inside), std::end(inside), word) != std::end(inside)) return true;
    return word == "etc." && !startsWithCapital(next);
}

}  // namespace

bool endsSentence(std::string_view s) {
    // Besides the ASCII marks: the ellipsis, the ideographic full stop and the full-width
    // exclamation and question marks.
    static constexpr std::string_view ends[] = {".", "!", "?", "\u2026", "\u3002", "\uFF01", "\uFF1F"};
    auto last = text::lastCharacter(s);
    return std::find(std::begin(ends), std::end(ends), last) != std::end(ends);
}

bool sentenceEndsBetween(std::string_view last, std::string_view next) {
    return endsSentence(last) && !sentenceGoesOn(last, next);
}

// Shares the time from start to end among the words by their character counts, without gaps: "a"
// and "bcd" from 0 to 2 weigh 1 and 3, so they get 0 to 0.5 and 0.5 to 2.
std::vector<Word> retime(const std::vector<std::string>& texts, double start, double end) {
    std::vector<Word> out;
    if (texts.empty()) return out;
    std::vector<double> weights;
    double total = 0;
    for (const auto& t : texts) {
        // At least 1, so that an empty text still gets some time and the total is never zero.
        double w = std::max<double>(1, static_cast<double>(text::characterCount(t)));
        weights.push_back(w);
        total += w;
    }
    double n = static_cast<double>(texts.size());
    double span = end - start;
    // Words get 0.05 s each on average at the least, so three words in 0.1 s take 0.15 s and run
    // past `end`. The negated test also catches a span that is not a number.
    if (!(span > 0.05 * n)) span = 0.05 * n;
    double t = start;
    out.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Word w;
        w.text = texts[i];
        w.start = t;
        w.end = t + weights[i] * span / total;
        t = w.end;
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<Word> words(const std::vector<Piece>& pieces) {
    std::vector<Word> result;
    for (const auto& piece : pieces) {
        auto trimmed = text::trimWhiteSpace(piece.text);
        if (trimmed.empty() || !std::isfinite(piece.start) || !std::isfinite(piece.end)) continue;
        if (onlyPunctuationOrSymbols(trimmed)) {
            // A lone mark joins the word before it and may lengthen it: "Hello" and "!" become
            // "Hello!". With no word before it, it is dropped.
            if (!result.empty()) {
                result.back().text += trimmed;
                result.back().end = std::max(result.back().end, piece.end);
            }
            continue;
        }
        auto parts = text::splitWhiteSpace(trimmed);
        double start = piece.start;
        // A piece may overlap the one before but not start ahead of its last word, so the words
        // stay ordered by start.
        if (!result.empty()) start = std::max(start, result.back().start);
        start = std::max(start, 0.0);
        // The same minimum as in retime(): two words from 4.0 to 4.05 last until 4.1.
        double end = std::max(piece.end, start + 0.05 * static_cast<double>(parts.size()));
        auto made = retime(parts, start, end);
        for (auto& w : made) w.confidence = piece.confidence;
        result.insert(result.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    }
    return result;
}

std::size_t lineCharacters(const std::vector<Word>& words) {
    std::size_t n = 0;
    for (const auto& w : words) n += text::characterCount(w.text);
    // One space between neighbours: "to be" counts 2 + 2 + 1 = 5. Without the test for no words, 0
    // + 0 - 1 would wrap to a huge number.
    return words.empty() ? 0 : n + words.size() - 1;
}

// Fills lines greedily: a word joins the current line unless one of the limits closes that line
// first. The limits are tested only against a line that has words, so a single word that is too
// long or lasts too long gets a line of its own, and no line is empty.
std::vector<CaptionLine> group(const std::vector<Word>& words, int maxWords, double maxGap, double maxDuration,
                               int maxChars) {
    std::size_t limit = static_cast<std::size_t>(std::max(maxWords, 1));
    std::vector<CaptionLine> lines;
    CaptionLine current;
    std::size_t characters = 0;  // of the current line, spaces between its words included
    for (const auto& w : words) {
        // A maxChars of zero or less turns the character limit off.
        const std::size_t length = maxChars > 0 ? text::characterCount(w.text) : 0;
        if (!current.words.empty()) {
            const Word& first = current.words.front();
            const Word& last = current.words.back();
            // The character test counts the joining space: with a maxChars of 10, "hello" and
            // "world" make 5 + 1 + 5 = 11 and are parted. Duration runs from the line's first word
            // to the end of the new one.
            bool close = current.words.size() >= limit ||
                         (maxChars > 0 && characters + 1 + length > static_cast<std::size_t>(maxChars)) ||
                         w.start - last.end > maxGap ||
                         w.end - first.start > maxDuration ||
                         (endsSentence(last.text) && !sentenceGoesOn(last.text, w.text));
            if (close) {
                lines.push_back(std::move(current));
                // The line was moved from, so it needs a fresh value before it takes words again.
                current = CaptionLine{};
                characters = 0;
            }
        }
        characters += (current.words.empty() ? 0 : 1) + length;
        current.words.push_back(w);
    }
    if (!current.words.empty()) lines.push_back(std::move(current));
    return lines;
}

std::vector<CaptionLine> regroup(const std::vector<CaptionLine>& lines, int maxWords, int maxChars) {
    auto regrouped = [&](auto from, auto to) {
        std::vector<Word> all;
        for (auto l = from; l != to; ++l) all.insert(all.end(), l->words.begin(), l->words.end());
        // Lines may overlap in time, while group() measures pauses between neighbours and so needs
        // the words in order.
        std::stable_sort(all.begin(), all.end(), [](const Word& a, const Word& b) { return a.start < b.start; });
        return group(all, maxWords, 0.7, 3.0, maxChars);
    };
    if (std::none_of(lines.begin(), lines.end(), [](const CaptionLine& l) { return l.speaker.has_value(); }))
        return regrouped(lines.begin(), lines.end());
    // A speaker's turn is regrouped on its own: no line mixes two voices.
    std::vector<CaptionLine> out;
    for (auto from = lines.begin(); from != lines.end();) {
        // A turn is a run of neighbouring lines with the same speaker, or with none: A, A, B, A
        // makes three turns.
        auto to = std::find_if(from, lines.end(), [&](const CaptionLine& l) { return l.speaker != from->speaker; });
        for (auto& l : regrouped(from, to)) {
            l.speaker = from->speaker;
            out.push_back(std::move(l));
        }
        from = to;
    }
    // Turns can overlap in time, so joining them one after another does not ensure order by start.
    return sortedByStart(std::move(out));
}

std::optional<CaptionLine> edit(const CaptionLine& line, const std::string& newText) {
    auto parts = text::splitWhiteSpace(newText);
    if (parts.empty()) return std::nullopt;
    CaptionLine out = line;
    // With the same number of words, each keeps its own times and emphasis and only the text
    // changes.
    if (parts.size() == line.words.size()) {
        for (std::size_t i = 0; i < parts.size(); ++i) out.words[i].text = parts[i];
        return out;
    }
    // With another count the old times no longer fit, so the line's whole span is shared out anew.
    // Emphasis follows exact text: a changed spelling loses it, and a repeated word gets it
    // everywhere.
    std::unordered_set<std::string> emphasised;
    for (const auto& w : line.words)
        if (w.emphasis) emphasised.insert(w.text);
    out.words = retime(parts, line.start(), line.end());
    for (auto& w : out.words) w.emphasis = emphasised.contains(w.text);
    return out;
}

std::vector<CaptionLine> split(const std::vector<CaptionLine>& lines, int line, int after) {
    if (!validIndex(line, lines.size()) || after < 0) return lines;
    const auto& words = lines[static_cast<std::size_t>(line)].words;
    // `after` is the last word to stay in the first line; the line's final word is refused, as
    // nothing would be left for the second.
    if (static_cast<std::size_t>(after) + 1 >= words.size()) return lines;
    auto out = lines;
    auto& first = out[static_cast<std::size_t>(line)];
    CaptionLine second;
    second.speaker = first.speaker;
    // The tail is copied before the resize cuts it off, and the insert comes last because it can
    // invalidate `first`.
    second.words.assign(first.words.begin() + after + 1, first.words.end());
    first.words.resize(static_cast<std::size_t>(after) + 1);
    out.insert(out.begin() + line + 1, std::move(second));
    return out;
}

std::vector<CaptionLine> merge(const std::vector<CaptionLine>& lines, int line) {
    // -1 is tested apart, since -1 + 1 would pass as a valid index. The merged line keeps the
    // first one's speaker.
    if (line < 0 || !validIndex(line + 1, lines.size())) return lines;
    auto out = lines;
    auto& into = out[static_cast<std::size_t>(line)];
    const auto& next = out[static_cast<std::size_t>(line) + 1];
    into.words.insert(into.words.end(), next.words.begin(), next.words.end());
    out.erase(out.begin() + line + 1);
    return out;
}

std::vector<CaptionLine> shift(const std::vector<CaptionLine>& lines, double by, std::optional<int> only,
                               double limit) {
    if (lines.empty() || !std::isfinite(by)) return lines;
    if (only && !validIndex(*only, lines.size())) return lines;
    auto affected = [&](std::size_t i) { return !only || static_cast<std::size_t>(*only) == i; };
    // The outer bounds of all the words to be moved, so that one distance fits them all and their
    // gaps stay.
    double s0 = std::numeric_limits<double>::infinity(), e1 = -std::numeric_limits<double>::infinity();
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!affected(i)) continue;
        for (const auto& w : lines[i].words) {
            any = true;
            s0 = std::min(s0, w.start);
            e1 = std::max(e1, w.end);
        }
    }
    if (!any) return lines;
    // Nothing moves before zero: with the earliest word at 1.5, a shift of -2 becomes -1.5.
    double d = std::max(by, -s0);
    double room = limit - e1;
    // With the last word ending at 58 and a limit of 60, a shift of 5 becomes 2. Lines already
    // past the limit may move back but not further on.
    if (room >= 0) d = std::min(d, room);
    else if (d > 0) return lines;
    if (d == 0 || !std::isfinite(d)) return lines;
    auto out = lines;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!affected(i)) continue;
        for (auto& w : out[i].words) {
            w.start += d;
            w.end += d;
        }
    }
    // A line moved alone can pass its neighbours, so its index may differ afterwards.
    return sortedByStart(std::move(out));
}

std::vector<CaptionLine> toggleEmphasis(const std::vector<CaptionLine>& lines, int line, int word) {
    if (!validIndex(line, lines.size())) return lines;
    if (!validIndex(word, lines[static_cast<std::size_t>(line)].words.size())) return lines;
    auto out = lines;
    auto& w = out[static_cast<std::size_t>(line)].words[static_cast<std::size_t>(word)];
    w.emphasis = !w.emphasis;
    return out;
}

std::vector<CaptionLine> autoEmphasis(const std::vector<CaptionLine>& lines) {
    auto out = lines;
    for (auto& line : out) {
        if (line.words.empty()) continue;
        // A line with any emphasis is left as it is, so running this twice changes nothing more.
        if (std::any_of(line.words.begin(), line.words.end(), [](const Word& w) { return w.emphasis; }))
            continue;
        std::size_t best = 0, bestCount = 0;
        for (std::size_t i = 0; i < line.words.size(); ++i) {
            std::size_t n = text::letterCount(line.words[i].text);
            // Strictly more letters, so the first of equally long words wins: "really" in "we
            // really should".
            if (n > bestCount) best = i, bestCount = n;
        }
        // A line whose longest word has fewer than four letters gets no emphasis.
        if (bestCount >= 4) line.words[best].emphasis = true;
    }
    return out;
}

}  // namespace CaptionBuilder

namespace CaptionTimeline {

std::optional<std::size_t> index(double t, const std::vector<CaptionLine>& lines, double hold) {
    if (lines.empty()) return std::nullopt;
    // Signed, because `high` reaches -1 when t lies before the first line.
    long low = 0, high = static_cast<long>(lines.size()) - 1, candidate = -1;
    while (low <= high) {
        long mid = (low + high) / 2;
        if (t >= lines[static_cast<std::size_t>(mid)].start()) {
            candidate = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (candidate < 0) return std::nullopt;
    auto c = static_cast<std::size_t>(candidate);
    double next = c + 1 < lines.size() ? lines[c + 1].start() : std::numeric_limits<double>::infinity();
    // A line stays for `hold` after its end, but gives way once the next starts: ending at 2.0
    // with a hold of 0.5, it goes at 2.2 if the next line starts then.
    double until = std::min(next, lines[c].end() + hold);
    if (t < until) return c;
    return std::nullopt;
}

}  // namespace CaptionTimeline
}  // namespace orvana
