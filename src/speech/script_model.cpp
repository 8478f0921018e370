/*
 * Builds the recogniser's dictionary and language model from the words of a script. vocabulary()
 * takes each word through its spoken forms to phones and numbers the distinct results; that number
 * is at once the index into `phones`, the k of "w<k>" and the id in a sequence. dictionaryText()
 * and languageModelText() therefore have to be given the same vocabulary, or their names no longer
 * agree.
 */
#include "speech/script_model.h"

#include "model/error.h"
#include "model/text.h"
#include "speech/locale.h"
#include "speech/pronunciation.h"

#include <cmath>
#include <map>
#include <set>

namespace orvana::ScriptAligner {

namespace fs = std::filesystem;

namespace {

// std::to_chars ignores the locale, so the decimal separator is a point in every process.
std::string number(double value) {
    char buf[64];
    return {buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6).ptr};
}

// True when every letter of the text is a Latin one.
bool latin(std::string_view text) {
    // The two ranges are Latin up to Extended-B and Latin Extended Additional. Only letters are
    // tested, so "42" counts as Latin.
    bool all = true;
    text::forEachScalar(text, [&](char32_t c) {
        if (text::isLetter(c) && !(c < 0x250 || (c >= 0x1E00 && c <= 0x1EFF))) all = false;
    });
    return all;
}

}  // namespace

Vocabulary vocabulary(const std::vector<std::string>& words, const SpeechModel& model, const fs::path& worker,
                      std::stop_token stop) {
    const std::string language = SpeechLocale::parts(model.tag).language;
    std::vector<std::vector<std::string>> spoken;
    std::vector<std::string> forms;
    std::set<std::string> seen;
    for (const auto& w : words) {
        spoken.push_back(SpeechPronunciation::spokenForms(w, language));
        // Forms are collected once each, in order of first use, however often the script repeats
        // them.
        for (const auto& f : spoken.back())
            if (seen.insert(f).second) forms.push_back(f);
    }
    auto phones = SpeechPronunciation::lookup(model.dictionary, forms);
    // An English voice reads a word in another script letter by letter
    // ("Chinese letter, Chinese letter"), which is no help in finding it;
    // such a word is placed between its neighbours instead.
    const bool latinOnly = language == "en";
    std::vector<std::string> unknown;
    for (const auto& f : forms)
        if (!phones.contains(f) && (!latinOnly || latin(f))) unknown.push_back(f);
    if (!unknown.empty())
        for (auto& [form, p] : SpeechPronunciation::guess(unknown, model.tag, model.acoustic, stop, worker))
            phones.emplace(form, std::move(p));
    // guess() checks `stop` itself but is not called when no form is unknown, so the request is
    // checked here too.
    if (stop.stop_requested()) throw Cancelled();

    Vocabulary v;
    std::map<std::string, int> byKey;
    for (const auto& parts : spoken) {
        std::string key, said;
        bool known = !parts.empty();
        for (const auto& f : parts) {
            const auto it = phones.find(f);
            // One form without phones gives up the whole word: if "known" has none, "well-known"
            // gets -1. The -1 keeps `ids` in step with `words`.
            if (it == phones.end() || it->second.empty()) {
                known = false;
                break;
            }
            key += (key.empty() ? "" : " ") + f;
            said += (said.empty() ? "" : " ") + it->second;
        }
        if (!known) {
            v.ids.push_back(-1);
            continue;
        }
        // The size before the push is the index the new phones will have. The key is the spoken
        // forms, not the phones, so the forms "two" and "too" get separate ids even if they sound
        // the same.
        const auto [it, added] = byKey.emplace(key, static_cast<int>(v.phones.size()));
        if (added) v.phones.push_back(said);
        v.ids.push_back(it->second);
    }
    return v;
}

std::string dictionaryText(const Vocabulary& v) {
    std::string out;
    for (std::size_t k = 0; k < v.phones.size(); ++k) out += Vocabulary::name(static_cast<int>(k)) + " " + v.phones[k] + "\n";
    return out;
}
// Each id in `sequence` must lie from 0 up to `vocabulary` - 1, since it indexes the counts
// directly; the -1 of an unpronounceable word has to be left out beforehand.
std::string languageModelText(const std::vector<int>& sequence, std::size_t vocabulary) {
    std::vector<double> unigram(vocabulary, 0);
    std::map<std::pair<int, int>, double> bigram;
    std::vector<double> following(vocabulary, 0);
    int previous = -1;  // <s>
    double starts = 1;
    for (const int id : sequence) {
        unigram[static_cast<std::size_t>(id)] += 1;
        if (previous >= 0) {
            bigram[{previous, id}] += 1;
            following[static_cast<std::size_t>(previous)] += 1;
        }
        previous = id;
    }
    // One is added to every word's count, and the final 1 is the share of </s>, so the unigrams
    // sum to one. For the sequence 0, 1, 0 and two words the total is 6: w0 gets 3/6, w1 2/6 and
    // </s> 1/6.
    const double total = static_cast<double>(sequence.size()) + static_cast<double>(vocabulary) + 1;
    constexpr double kept = 0.9;  // the share of a word's successors that follows the script
    // The counts in the header must equal the lines written below: <s> and </s> add two unigrams,
    // and the script's opening adds one bigram.
    std::string out = "\\data\\\nngram 1=" + std::to_string(vocabulary + 2) + "\nngram 2=" +
                      std::to_string(bigram.size() + (sequence.empty() ? 0 : 1)) + "\n\n\\1-grams:\n";
    // log10(0.1), or -1: a successor the script does not show keeps its unigram probability times
    // a tenth. A word with no successor at all gets 0, a factor of one.
    const std::string backoff = number(std::log10(1 - kept));
    out += number(std::log10(starts / total)) + " </s> 0\n";
    out += "-99 <s> " + backoff + "\n";
    for (std::size_t k = 0; k < vocabulary; ++k)
        out += number(std::log10((unigram[k] + 1) / total)) + " " + Vocabulary::name(static_cast<int>(k)) + " " +
               (following[k] > 0 ? backoff : "0") + "\n";
    out += "\n\\2-grams:\n";
    if (!sequence.empty()) out += number(std::log10(kept)) + " <s> " + Vocabulary::name(sequence.front()) + "\n";
    // The 0.9 is divided among a word's successors by count. In 0, 1, 0, 2 the word w0 is followed
    // once each by w1 and w2, so each gets 0.45, written as -0.346787.
    for (const auto& [pair, count] : bigram)
        out += number(std::log10(kept * count / following[static_cast<std::size_t>(pair.first)])) + " " +
               Vocabulary::name(pair.first) + " " + Vocabulary::name(pair.second) + "\n";
    out += "\n\\end\\\n";
    return out;
}

}  // namespace orvana::ScriptAligner
