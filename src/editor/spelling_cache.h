// What the spelling dictionary said of each word text asked about, for the
// captions part's marks: every text is asked once, off the main thread, and
// answered here at once afterwards, so marking thousands of lines on the
// main thread costs lookups only.
//
// Threading: main thread only; the dictionary is asked on workers, whose
// answers are taken here.
#pragma once

#include "model/caption.h"
#include "model/spelling.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvana {

class SpellingCache {
public:
    struct Verdict {
        std::string form;  // as Spelling::toCheck gives it
        bool known = true;
    };

    // The forms of the lines' words that were never asked about and are not
    // on their way, each once; from now on they are on their way.
    [[nodiscard]] std::vector<std::string> unasked(const std::vector<CaptionLine>& lines,
                                                   const Spelling::UserWords& words);
    void take(const std::vector<Verdict>& verdicts);
    void takeSuggestions(std::vector<std::pair<std::string, std::vector<std::string>>> offered);
    // Whether the dictionary knows the form; one not answered yet counts
    // as known, so no mark shows before the dictionary said so.
    [[nodiscard]] bool known(std::string_view form) const;
    // The spellings offered for a form the dictionary does not know; empty
    // while they are on their way.
    [[nodiscard]] std::vector<std::string> suggestions(std::string_view form) const;
    // Forgets every answer (another dictionary); answers still on their
    // way must be dropped by the caller.
    void clear();

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    struct Answer {
        bool known = true;
        std::vector<std::string> suggestions;
    };
    std::unordered_map<std::string, Answer, Hash, std::equal_to<>> answers_;
    std::unordered_set<std::string, Hash, std::equal_to<>> asking_;
};

}  // namespace orvana
