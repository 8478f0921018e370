/*
 * Turns the user's entries into the two files a recognition reads: a copy of the base dictionary
 * with words added, and a small language model. write() drops entries that sayable() refuses,
 * breaks the others into dictionary words without repeats, and looks for phones in the base
 * dictionary, then in the model's, then by guessing from the spelling. Words that got phones from
 * one of these enter the language model, so each word in it also has a dictionary entry.
 */
#include "speech/vocabulary.h"

#include "model/text.h"
#include "speech/pronunciation.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <stdexcept>

namespace orvana::SpeechVocabulary {

namespace fs = std::filesystem;

namespace {

// The hyphen keeps out other tags that merely begin with "en".
bool english(std::string_view language) { return language == "en" || language.starts_with("en-"); }

// The dictionary words an entry is spoken as, in order.
std::vector<std::string> forms(std::string_view entry, std::string_view language) {
    std::vector<std::string> out;
    for (const auto& word : text::splitWhiteSpace(entry))
        for (auto& f : SpeechPronunciation::spokenForms(word, language)) out.push_back(std::move(f));
    return out;
}

void put(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing flushes the buffer, so a full disk shows in the test that follows.
    out.close();
    if (!out) throw std::runtime_error(file.string() + ": cannot be written");
}

}  // namespace

bool sayable(std::string_view entry, std::string_view language) {
    const auto words = text::splitWhiteSpace(entry);
    if (words.empty()) return false;
    for (const auto& word : words) {
        const auto spoken = SpeechPronunciation::spokenForms(word, language);
        if (spoken.empty()) return false;
        if (english(language) && !text::lettersAreLatin(word)) return false;
    }
    return true;
}

std::string unigrams(const std::vector<std::string>& words) {
    // Each word log10(1/n); the sentence marks as every ARPA model has them.
    char chance[32];
    // Two words each get log10(1/2), −0.301030 at six places, and the header then counts 4, with
    // the two sentence marks.
    const double p = words.empty() ? 0.0 : -std::log10(static_cast<double>(words.size()));
    const auto end = std::to_chars(chance, chance + sizeof chance, p, std::chars_format::fixed, 6).ptr;
    const std::string logp(chance, end);
    std::string out = "\\data\\\nngram 1=" + std::to_string(words.size() + 2) + "\n\n\\1-grams:\n";
    out += "-99.000000 <s>\n" + logp + " </s>\n";
    for (const auto& w : words) out += logp + " " + w + "\n";
    out += "\n\\end\\\n";
    return out;
}

std::optional<Files> write(const std::vector<std::string>& entries, const SpeechModel& model, const fs::path& base,
                           const fs::path& folder, std::stop_token stop, const fs::path& program) {
    std::vector<std::string> words;
    std::set<std::string> seen;
    for (const auto& entry : entries) {
        if (!sayable(entry, model.tag)) continue;
        for (auto& f : forms(entry, model.tag))
            if (seen.insert(f).second) words.push_back(std::move(f));
    }
    if (words.empty()) return std::nullopt;

    // Phones for the words the decoder's dictionary lacks.
    const auto there = SpeechPronunciation::lookup(base, words);
    std::vector<std::string> missing;
    for (const auto& w : words)
        if (!there.contains(w)) missing.push_back(w);
    // When `base` is the model's own dictionary it was searched just now, and the missing words go
    // straight to the guessing.
    auto phones = base == model.dictionary ? decltype(there){} : SpeechPronunciation::lookup(model.dictionary, missing);
    std::vector<std::string> unknown;
    for (const auto& w : missing)
        if (!phones.contains(w)) unknown.push_back(w);
    if (!unknown.empty())
        for (auto& [w, p] : SpeechPronunciation::guess(unknown, model.tag, model.acoustic, stop, program))
            phones.emplace(w, std::move(p));

    // A word without phones must stay out of the language model, since the dictionary would have
    // no entry for it.
    std::vector<std::string> known;
    for (const auto& w : words)
        if (there.contains(w) || phones.contains(w)) known.push_back(w);
    if (known.empty()) return std::nullopt;

    Files files{folder / "words.dict", folder / "words.arpa"};
    {
        std::ifstream in(base, std::ios::binary);
        std::ofstream out(files.dictionary, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        // Asked before `out`: a base that did not open also makes the copy fail, and this order
        // lets the error name the base.
        if (!in) throw std::runtime_error(base.string() + ": cannot be read");
        // The line break goes before the word, in case the base does not end with one.
        for (const auto& w : missing)
            if (const auto it = phones.find(w); it != phones.end()) out << '\n' << w << ' ' << it->second;
        out << '\n';
        out.close();
        if (!out) throw std::runtime_error(files.dictionary.string() + ": cannot be written");
    }
    put(files.languageModel, unigrams(known));
    return files;
}

}  // namespace orvana::SpeechVocabulary
