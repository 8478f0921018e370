// Turning recognised text into timed words and caption lines, and every
// edit the user makes to caption lines. All functions are pure: they take
// values and return new values, never fail, and return their input
// unchanged for an index that does not exist.
#pragma once

#include "model/caption.h"

#include <optional>
#include <string>
#include <vector>

namespace orvana {

namespace CaptionBuilder {

// One stretch of recognised text, as a recogniser reports it: one word,
// several words, or only punctuation, possibly with white space around it.
struct Piece {
    std::string text;
    double start = 0;  // seconds from the start of the source
    double end = 0;
    // How sure the recogniser was of it (as Word::confidence); none for
    // text nobody had to guess.
    std::optional<double> confidence = std::nullopt;

    friend bool operator==(const Piece&, const Piece&) = default;
};

// Pieces in recognition order to words in time order. Punctuation-only
// pieces attach to the previous word; a piece never starts before the
// previous word's start, nor before 0. Each word of a piece takes its
// confidence.
[[nodiscard]] std::vector<Word> words(const std::vector<Piece>& pieces);

// One new word per text, spread over start…end by character count, back to
// back; the span is at least 0.05 s per word.
[[nodiscard]] std::vector<Word> retime(const std::vector<std::string>& texts, double start, double end);

// Cuts words (in the order given) into lines of at most maxWords (≥ 1)
// and, when maxChars > 0, at most maxChars characters (lineCharacters),
// closing a line at a gap over maxGap, when it would last over maxDuration,
// or after a word that ends a sentence. A word longer than maxChars gets a
// line of its own; it is never split.
[[nodiscard]] std::vector<CaptionLine> group(const std::vector<Word>& words, int maxWords,
                                             double maxGap = 0.7, double maxDuration = 3.0, int maxChars = 0);

// Re-cuts lines with other limits, keeping words and their edits; words
// are put in start order (stable) first. Line ids are new. Lines with
// speakers are re-cut one turn (run of lines of one speaker) at a time, and
// the new lines keep their turn's speaker.
[[nodiscard]] std::vector<CaptionLine> regroup(const std::vector<CaptionLine>& lines, int maxWords,
                                               int maxChars = 0);

// The length of a line of these words as the characters limit counts it:
// user-perceived characters (grapheme clusters), one space between words.
[[nodiscard]] std::size_t lineCharacters(const std::vector<Word>& words);

// The line with the user's new text, or no line when the text has no words.
// The same number of words keeps ids, times and emphasis; another number
// rebuilds the words over the line's span, keeping emphasis by text.
[[nodiscard]] std::optional<CaptionLine> edit(const CaptionLine& line, const std::string& text);

// Cuts line i after word w; both halves keep at least one word.
[[nodiscard]] std::vector<CaptionLine> split(const std::vector<CaptionLine>& lines, int line, int after);

// Joins line i with the next one; times are kept as they are.
[[nodiscard]] std::vector<CaptionLine> merge(const std::vector<CaptionLine>& lines, int line);

// Moves all lines (only == nullopt) or one line by d seconds, held inside
// 0…limit, then sorts the lines by start (stable).
[[nodiscard]] std::vector<CaptionLine> shift(const std::vector<CaptionLine>& lines, double by,
                                             std::optional<int> only, double limit);

[[nodiscard]] std::vector<CaptionLine> toggleEmphasis(const std::vector<CaptionLine>& lines, int line, int word);

// Marks the word with the most letters (≥ 4, earliest among equals) in each
// line that has no emphasis yet.
[[nodiscard]] std::vector<CaptionLine> autoEmphasis(const std::vector<CaptionLine>& lines);

// True when the last character of the text ends a sentence. (group() also
// keeps a line going after an abbreviation such as "Mr." or "e.g.".)
[[nodiscard]] bool endsSentence(std::string_view text);

// True when a sentence ends between these two words, as group() decides
// it: `last` ends one and is no abbreviation that goes on before `next`.
[[nodiscard]] bool sentenceEndsBetween(std::string_view last, std::string_view next);

}  // namespace CaptionBuilder

namespace CaptionTimeline {
// The index of the line on screen at time t: the last line that has started,
// until the next one starts or `hold` seconds after its own end. Lines must
// be sorted by start.
[[nodiscard]] std::optional<std::size_t> index(double t, const std::vector<CaptionLine>& lines, double hold);
}  // namespace CaptionTimeline

// Sorts lines by start, keeping the order of equal starts.
[[nodiscard]] std::vector<CaptionLine> sortedByStart(std::vector<CaptionLine> lines);

}  // namespace orvana
