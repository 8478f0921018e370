// The recogniser's view of a script (aligner.h): each word the script
// holds as a dictionary word of its own, the dictionary that says them,
// and a language model in which the script's order is by far the likeliest.
// Used by the aligner only.
#pragma once

#include "speech/models.h"

#include <charconv>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::ScriptAligner {

// The script's words as the recogniser knows them: every script word that
// can be pronounced gets a dictionary word of its own spelling ("w<k>",
// the same for words spoken alike, such as "The" and "the,"), whose
// pronunciation is that of the words it is spoken as.
struct Vocabulary {
    std::vector<int> ids;                 // per script word: its dictionary word, or -1 when it cannot be said
    std::vector<std::string> phones;      // per dictionary word
    [[nodiscard]] static std::string name(int id) { return "w" + std::to_string(id); }
    // The dictionary word a recogniser token stands for; -1 for others.
    [[nodiscard]] int id(std::string_view token) const {
        if (token.size() < 2 || token[0] != 'w') return -1;
        if (const auto paren = token.find('('); paren != std::string_view::npos) token = token.substr(0, paren);
        int v = -1;
        const auto r = std::from_chars(token.data() + 1, token.data() + token.size(), v);
        if (r.ec != std::errc{} || r.ptr != token.data() + token.size() || v < 0 ||
            v >= static_cast<int>(phones.size()))
            return -1;
        return v;
    }
};

// The vocabulary of a script's words for `model`: dictionary phones, or
// guessed ones (pronunciation.h) for words the dictionary lacks. Throws
// Cancelled soon after `stop`.
[[nodiscard]] Vocabulary vocabulary(const std::vector<std::string>& words, const SpeechModel& model,
                                    const std::filesystem::path& worker, std::stop_token stop);

// The pronunciation dictionary of a vocabulary, a line per dictionary word.
[[nodiscard]] std::string dictionaryText(const Vocabulary& v);

// A bigram language model of the script in ARPA form: the word that
// follows in the script is by far the likeliest, any other word of the
// script stays possible (a skipped or repeated passage), and nothing else
// can be heard.
[[nodiscard]] std::string languageModelText(const std::vector<int>& sequence, std::size_t vocabulary);

}  // namespace orvana::ScriptAligner
