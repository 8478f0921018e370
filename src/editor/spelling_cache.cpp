/*
 * Each form waits in asking_ until its verdict comes and is kept in answers_ from then on.
 * unasked() puts new forms into the first, take() moves them to the second, and takeSuggestions()
 * only adds to answers already there, so a form's verdict has to be taken before its suggestions.
 */
#include "editor/spelling_cache.h"

namespace orvana {

std::vector<std::string> SpellingCache::unasked(const std::vector<CaptionLine>& lines,
                                                const Spelling::UserWords& words) {
    std::vector<std::string> out;
    for (const CaptionLine& line : lines)
        for (const Word& w : line.words) {
            const auto form = Spelling::toCheck(w, words);
            if (!form || answers_.find(*form) != answers_.end() || asking_.find(*form) != asking_.end()) continue;
            // Entered at once, so a form that occurs twice in the lines is returned only for the
            // first of them.
            asking_.emplace(*form);
            out.emplace_back(*form);
        }
    return out;
}

void SpellingCache::take(const std::vector<Verdict>& verdicts) {
    for (const Verdict& v : verdicts) {
        if (auto it = asking_.find(v.form); it != asking_.end()) asking_.erase(it);
        answers_[v.form].known = v.known;
    }
}

void SpellingCache::takeSuggestions(std::vector<std::pair<std::string, std::vector<std::string>>> offered) {
    // A form without an answer, as after clear(), is skipped rather than added.
    for (auto& [form, list] : offered)
        if (auto it = answers_.find(form); it != answers_.end()) it->second.suggestions = std::move(list);
}

bool SpellingCache::known(std::string_view form) const {
    const auto it = answers_.find(form);
    return it == answers_.end() || it->second.known;
}

std::vector<std::string> SpellingCache::suggestions(std::string_view form) const {
    const auto it = answers_.find(form);
    return it == answers_.end() ? std::vector<std::string>{} : it->second.suggestions;
}

void SpellingCache::clear() {
    answers_.clear();
    asking_.clear();
}

}  // namespace orvana
