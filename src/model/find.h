// Find and replace over caption lines. A query is looked for in each line's
// text (its words joined by single spaces, CaptionLine::text), so a match
// may run across words ("new york" in "in New York."). Matching is by
// Unicode full case folding unless the case must match, and a match never
// starts or ends inside a user-perceived character; with whole words it
// must also start and end at word boundaries (ICU's word rules: "world"
// is a whole word of "world," but "don" is not one of "don't").
//
// Replacing keeps each word's id, times and emphasis when the line keeps its
// number of words; a word the replacement touched loses its confidence (the
// user chose it). When the number of words changes, the line is rebuilt as
// a typed edit rebuilds it (CaptionBuilder::edit): new words spread over the
// line's span. All functions are pure.
#pragma once

#include "model/caption.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::CaptionFind {

struct Options {
    bool wholeWords = false;  // only where the match starts and ends at word boundaries
    bool matchCase = false;   // else Unicode case folding ("STRASSE" finds "Straße")
    // Turkish and Azerbaijani folding: dotless ı with I, dotted i with İ.
    bool turkic = false;

    friend bool operator==(const Options&, const Options&) = default;
};

// True for the languages (BCP 47 tags) whose capital of i is İ.
[[nodiscard]] bool turkicLanguage(std::string_view languageID);

struct Match {
    std::size_t line = 0;  // index in the lines searched
    // The matched bytes of the line's text() (UTF-8): from ≤ … < to.
    std::size_t from = 0, to = 0;
    // The words the match covers, first ≤ … ≤ last.
    std::size_t firstWord = 0, lastWord = 0;

    friend bool operator==(const Match&, const Match&) = default;
};

// The query as it is looked for: white space runs folded to one space and
// trimmed. An empty result finds nothing.
[[nodiscard]] std::string normalisedQuery(std::string_view query);

// Every match of the query in the lines, in line order and, in a line,
// left to right without overlapping. None for a query without characters
// other than white space.
[[nodiscard]] std::vector<Match> find(const std::vector<CaptionLine>& lines, std::string_view query,
                                      const Options& options = {});

// The replacement as it goes into a line: trimmed of white space. None when
// it is not a word: nothing but white space, or holding a control
// character (a tab or line break pasted in).
[[nodiscard]] std::optional<std::string> replacementText(std::string_view replacement);

// The lines with one match (from find() on these lines) replaced; none when
// the replacement is refused (replacementText) or the match does not fit
// the lines.
[[nodiscard]] std::optional<std::vector<CaptionLine>> replace(const std::vector<CaptionLine>& lines, const Match& match,
                                                              std::string_view replacement);

struct Replaced {
    std::vector<CaptionLine> lines;
    std::size_t count = 0;  // matches replaced
};

// The lines with every match of the query replaced; none when the
// replacement is refused. Lines without a match are left as they are.
[[nodiscard]] std::optional<Replaced> replaceAll(const std::vector<CaptionLine>& lines, std::string_view query,
                                                 const Options& options, std::string_view replacement);

}  // namespace orvana::CaptionFind
