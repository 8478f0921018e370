// Which words of the caption lines are misspelled. The dictionary is the
// caller's (a `known` callback), so this stays a pure function over lines;
// what it decides is which words are asked about at all and in what form.
//
// A word is asked about without the punctuation and symbols around it
// ("“Dashwod,”" is asked as "Dashwod"; an apostrophe or hyphen inside
// stays). Never flagged: a word with no letters, a number or any word with
// a digit in it ("4K", "10%", "1990s"), a word of the user's lists (any
// case), and a capitalised word that carries no confidence: a name the
// user typed, confirmed or took from a script is theirs to spell.
#pragma once

#include "model/caption.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orvana::Spelling {

// The words of the user's lists ("Words for this video", "Words Orvana
// should know"), each entry split at spaces, stripped as words are, in
// lower case.
struct UserWords {
    std::unordered_set<std::string> lowered;
};
[[nodiscard]] UserWords userWords(const std::vector<std::string>& entries);

// The text without the punctuation and symbols around it: a view into
// `text`, empty when it holds no letter or digit.
[[nodiscard]] std::string_view stripped(std::string_view text);

// What of the word a dictionary is asked about; none when the word is
// never flagged (see above).
[[nodiscard]] std::optional<std::string_view> toCheck(const Word& w, const UserWords& words);

// Whether the dictionary knows a word (as toCheck gives it).
using Known = std::function<bool(std::string_view)>;

// The misspelled words of the lines, by id: those whose toCheck() form
// `known` does not know.
[[nodiscard]] std::unordered_set<Uuid> misspelled(const std::vector<CaptionLine>& lines, const UserWords& words,
                                                  const Known& known);

// The word's text with its stripped part replaced by `replacement`, the
// punctuation around it kept ("Dashwod," with "Dashwood" → "Dashwood,").
[[nodiscard]] std::string replaced(std::string_view text, std::string_view replacement);

}  // namespace orvana::Spelling
