#include "speech/pronunciation.h"

#include "model/text.h"

#include <fstream>
#include <unordered_set>

namespace orvana::SpeechPronunciation {

std::vector<std::string> spokenForms(std::string_view written, std::string_view) {
    std::string w;
    for (char c : written)
        if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '\'') w += c;
    w = text::lowercaseAscii(std::move(w));
    while (!w.empty() && w.front() == '\'') w.erase(0, 1);
    while (!w.empty() && w.back() == '\'') w.pop_back();
    if (w.empty()) return {};
    return {w};
}

std::unordered_map<std::string, std::string> lookup(const std::filesystem::path& dictionary,
                                                    const std::vector<std::string>& forms) {
    const std::unordered_set<std::string> wanted(forms.begin(), forms.end());
    std::unordered_map<std::string, std::string> out;
    std::ifstream in(dictionary);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string word = line.substr(0, space);
        if (wanted.contains(word)) out.emplace(std::move(word), line.substr(space + 1));
    }
    return out;
}

std::unordered_map<std::string, std::string> guess(const std::vector<std::string>&, const std::string&,
                                                   const std::filesystem::path&, std::stop_token,
                                                   const std::filesystem::path&) {
    return {};
}

}  // namespace orvana::SpeechPronunciation
