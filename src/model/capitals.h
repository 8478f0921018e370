// Words English writes with a capital wherever they stand: names, places,
// days, months, languages ("monday" → "Monday", "london" → "London",
// "english" → "English", "tv" → "TV"). A recogniser hands them back in
// lower case like every other word.
//
// Which words those are comes from a real word list, the one Debian's
// wamerican package installs (/usr/share/dict/american-english), which
// lists each word as it is written. A word takes its capitals when the list
// has it only with capitals, in exactly one spelling; a word the list also
// has in lower case ("may", "bill", "will", "china", "turkey") or with
// several spellings ("Al" and "AL") stays as the recogniser wrote it.
#pragma once

#include "model/builder.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvana::Capitals {

// How words are written, by their lower-case form ("london" → "London").
using Spellings = std::unordered_map<std::string, std::string>;

// The words of a word list (one word a line, UTF-8) that are written only
// with capitals, in their one spelling. Pure.
[[nodiscard]] Spellings fromWordList(std::string_view list);

// fromWordList() of a file; empty when it cannot be read.
[[nodiscard]] Spellings load(const std::filesystem::path& file);

// The system's English word list: /usr/share/dict/american-english, or
// /usr/share/dict/words where that is missing; empty when neither can be
// read. Read on the first call only; any thread. The table never changes
// afterwards and lives until the program ends.
[[nodiscard]] const Spellings& english();

// The pieces with each word that `spellings` or `own` lists written as
// listed; `own` (the user's own spellings, keyed by lower-case word) wins.
// Words are looked up in lower case without their closing punctuation,
// which stays. A key of several words joined by single spaces ("new york"
// → "New York") is a name only as a whole: it is written where all its
// words are heard in a row, each in its own piece, with no closing
// punctuation before the last, and the longest such key heard wins; its
// words alone are left to the single-word keys. A word that began with a
// capital (a sentence's first) keeps one when its new spelling is all lower
// case. The word after a title ("Mr", "Mrs.", "Dr") is a name and begins
// with a capital ("Mr john" → "Mr John"). Pieces and times are unchanged.
// Pure.
[[nodiscard]] std::vector<CaptionBuilder::Piece> apply(std::vector<CaptionBuilder::Piece> pieces,
                                                       const Spellings& spellings, const Spellings& own = {});

}  // namespace orvana::Capitals
