// Where a caption line reads well to end. group() fills each line as far
// as its limits allow, so a sentence can end on a line of one word ("his
// power to do / for.") and a line can end on a word that leads into the
// next one ("the", "to", "my"). readable() moves the breaks between
// neighbouring lines of one sentence to where a reader pauses anyway:
// after a comma, semicolon, colon or dash; before a word that opens a
// clause or a phrase ("and", "because", "that", "to", "of", "with"…); not
// after an article, a possessive, a preposition or a conjunction. A
// sentence of three or more words never ends, nor starts, on a line of one
// word when the lines around it can take it.
//
// The words that say so are kept per language in line_breaks.cpp (English
// only so far); lines in a language without them are left as they are.
// groupReadably() and regroupReadably() are how captions are cut wherever
// they are made from words: by recognition, from a script, and again when
// the words or characters per line change. A line the user split or joined
// by hand is never passed through readable() afterwards.
#pragma once

#include "model/caption.h"

#include <string_view>
#include <vector>

namespace orvana::CaptionBuilder {

// The lines with their breaks moved as above, for text in `language` (a
// BCP 47 tag; "" counts as English, the language recognition hears when
// none is chosen). Only neighbouring lines are changed whose words are one
// stretch of one sentence: no gap between them over maxGap, no sentence
// end (sentenceEndsBetween) between them, each line within the limits
// below. Every line made keeps to them: at most maxWords (≥ 1) words, at
// most maxChars characters (lineCharacters) when maxChars > 0, and no
// longer than maxDuration from its first word's start to its end. Such a
// stretch keeps its number of lines; a word never leaves its stretch.
// Words are moved whole (ids, texts, times, emphasis, confidence); a line
// whose words are unchanged keeps its id, a changed one gets a new id.
// Pure.
[[nodiscard]] std::vector<CaptionLine> readable(const std::vector<CaptionLine>& lines, std::string_view language,
                                                int maxWords, int maxChars = 0, double maxGap = 0.7,
                                                double maxDuration = 3.0);

// group(), then readable() with the same limits.
[[nodiscard]] std::vector<CaptionLine> groupReadably(const std::vector<Word>& words, std::string_view language,
                                                     int maxWords, int maxChars = 0, double maxGap = 0.7,
                                                     double maxDuration = 3.0);

// regroup(), then readable() with regroup's limits.
[[nodiscard]] std::vector<CaptionLine> regroupReadably(const std::vector<CaptionLine>& lines,
                                                       std::string_view language, int maxWords, int maxChars = 0);

}  // namespace orvana::CaptionBuilder
