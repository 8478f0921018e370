// Phones: the model's pronunciation dictionary, the phones its acoustic
// model has, and espeak-ng's IPA put in those phones.
#include "speech/pronunciation.h"

#include "model/files.h"
#include "model/text.h"

#include <unicode/uchar.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace orvana::SpeechPronunciation {

namespace fs = std::filesystem;

namespace {

// ---- IPA to ARPAbet ----

struct Sound {
    std::u32string_view ipa;
    std::string_view arpabet;
};

// espeak-ng's phones, after stress and length marks and diacritics are
// gone; the longest that matches is taken, so diphthongs and affricates
// come before their parts. Sounds English lacks become the nearest it has.
constexpr std::array sounds{
    Sound{U"aɪ", "AY"}, Sound{U"aʊ", "AW"}, Sound{U"eɪ", "EY"}, Sound{U"oʊ", "OW"}, Sound{U"əʊ", "OW"},
    Sound{U"ɔɪ", "OY"}, Sound{U"ɜɹ", "ER"}, Sound{U"ɝ", "ER"}, Sound{U"ɚ", "ER"}, Sound{U"ɜ", "ER"},
    Sound{U"tʃ", "CH"}, Sound{U"dʒ", "JH"}, Sound{U"ʧ", "CH"}, Sound{U"ʤ", "JH"},
    Sound{U"ʌ", "AH"}, Sound{U"ə", "AH"}, Sound{U"ɐ", "AH"}, Sound{U"ɪ", "IH"}, Sound{U"ᵻ", "IH"},
    Sound{U"i", "IY"}, Sound{U"ʊ", "UH"}, Sound{U"u", "UW"}, Sound{U"ɒ", "AO"}, Sound{U"ɔ", "AO"},
    Sound{U"ɑ", "AA"}, Sound{U"æ", "AE"}, Sound{U"a", "AE"}, Sound{U"ɛ", "EH"}, Sound{U"e", "EH"},
    Sound{U"o", "OW"}, Sound{U"y", "UW"}, Sound{U"ʏ", "UH"}, Sound{U"ø", "ER"}, Sound{U"œ", "ER"},
    Sound{U"ɵ", "UH"}, Sound{U"ɯ", "UW"}, Sound{U"ɨ", "IH"}, Sound{U"ʉ", "UW"}, Sound{U"ɤ", "AH"},
    Sound{U"ɘ", "AH"}, Sound{U"ɞ", "ER"},
    Sound{U"b", "B"}, Sound{U"d", "D"}, Sound{U"f", "F"}, Sound{U"k", "K"}, Sound{U"l", "L"},
    Sound{U"m", "M"}, Sound{U"n", "N"}, Sound{U"p", "P"}, Sound{U"s", "S"}, Sound{U"t", "T"},
    Sound{U"v", "V"}, Sound{U"w", "W"}, Sound{U"z", "Z"}, Sound{U"ɡ", "G"}, Sound{U"g", "G"},
    Sound{U"ŋ", "NG"}, Sound{U"θ", "TH"}, Sound{U"ð", "DH"}, Sound{U"ʃ", "SH"}, Sound{U"ʒ", "ZH"},
    Sound{U"j", "Y"}, Sound{U"ɹ", "R"}, Sound{U"r", "R"}, Sound{U"ɾ", "T"}, Sound{U"ʔ", "T"},
    Sound{U"h", "HH"}, Sound{U"x", "HH"}, Sound{U"ç", "HH"}, Sound{U"χ", "HH"}, Sound{U"ɦ", "HH"},
    Sound{U"ɫ", "L"}, Sound{U"ɬ", "L"}, Sound{U"ɭ", "L"}, Sound{U"ʎ", "L Y"}, Sound{U"ɲ", "N Y"},
    Sound{U"ɳ", "N"}, Sound{U"ɴ", "NG"}, Sound{U"ɱ", "M"}, Sound{U"ɣ", "G"}, Sound{U"β", "B"},
    Sound{U"ɸ", "F"}, Sound{U"ʁ", "R"}, Sound{U"ʀ", "R"}, Sound{U"ɻ", "R"}, Sound{U"ɽ", "R"},
    Sound{U"ʋ", "V"}, Sound{U"ʍ", "W"}, Sound{U"c", "K"}, Sound{U"q", "K"}, Sound{U"ɟ", "G"},
    Sound{U"ɕ", "SH"}, Sound{U"ʑ", "ZH"}, Sound{U"ʂ", "SH"}, Sound{U"ʐ", "ZH"},
};

bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

bool ignored(char32_t c) {
    return c == U'ˈ' || c == U'ˌ' || c == U'ː' || c == U'ˑ' || isMark(static_cast<UChar32>(c));
}

void appendPhones(std::string& out, std::string_view arpabet, const std::set<std::string>& phones) {
    while (!arpabet.empty()) {
        const auto space = arpabet.find(' ');
        const std::string phone(arpabet.substr(0, space));
        arpabet = space == std::string_view::npos ? std::string_view{} : arpabet.substr(space + 1);
        if (!phones.contains(phone)) continue;
        if (!out.empty()) out += ' ';
        out += phone;
    }
}

void appendSegment(std::string& out, std::u32string_view segment, const std::set<std::string>& phones) {
    while (!segment.empty()) {
        const Sound* best = nullptr;
        for (const Sound& s : sounds)
            if (segment.starts_with(s.ipa) && (!best || s.ipa.size() > best->ipa.size())) best = &s;
        if (!best) {
            segment.remove_prefix(1);  // nothing English is near it
            continue;
        }
        appendPhones(out, best->arpabet, phones);
        segment.remove_prefix(best->ipa.size());
    }
}

// ---- The model's phones ----

std::set<std::string> binaryPhones(const std::string& data) {
    // "BMDF" in the writer's byte order, a version, the length of a text
    // describing the format, that text, ten counts of which the first is
    // the number of CI phones, then their names, each ending in a zero.
    const bool swapped = data.starts_with("FDMB");
    auto at = [&](std::size_t pos) -> std::optional<std::int64_t> {
        if (pos + 4 > data.size()) return std::nullopt;
        std::uint32_t v;
        std::memcpy(&v, data.data() + pos, 4);
        if (swapped) v = __builtin_bswap32(v);
        return static_cast<std::int32_t>(v);
    };
    const auto description = at(8);
    if (!description || *description < 0) return {};
    std::size_t pos = 12 + static_cast<std::size_t>(*description);
    const auto count = at(pos);
    if (!count || *count <= 0 || *count > 1000) return {};
    pos += 10 * 4;
    std::set<std::string> phones;
    for (std::int64_t k = 0; k < *count; ++k) {
        const auto end = data.find('\0', pos);
        if (end == std::string::npos || end == pos) return {};
        phones.insert(data.substr(pos, end - pos));
        pos = end + 1;
    }
    return phones;
}

// A text mdef lists each phone on a line "<base> <left> <right> <position>
// <attribute> <tmat> <states>…"; the CI ones have no context ("-").
std::set<std::string> textPhones(const std::string& data) {
    std::set<std::string> phones;
    std::istringstream lines(data);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('#')) continue;
        std::istringstream fields(line);
        std::string base, left, right, position, attribute, tmat;
        if ((fields >> base >> left >> right >> position >> attribute >> tmat) && left == "-" && right == "-" &&
            position == "-")
            phones.insert(base);
    }
    return phones;
}

}  // namespace

std::unordered_map<std::string, std::string> lookup(const fs::path& dictionary, const std::vector<std::string>& forms) {
    std::unordered_map<std::string, std::string> found;
    const std::unordered_set<std::string> wanted(forms.begin(), forms.end());
    std::ifstream in(dictionary, std::ios::binary);
    if (!in) throw std::runtime_error(dictionary.string() + ": " + files::systemMessage(errno));
    std::string word;
    for (std::string line; found.size() < wanted.size() && std::getline(in, line);) {
        const auto end = line.find_first_of(" \t");
        if (end == std::string::npos || end == 0) continue;
        word.assign(line, 0, end);
        // A variant marker is a parenthesised number at the very end.
        if (word.back() == ')') {
            const auto open = word.rfind('(');
            if (open != std::string::npos && open > 0 && open + 2 < word.size() &&
                word.find_first_not_of("0123456789", open + 1) == word.size() - 1)
                word.resize(open);
        }
        if (!wanted.contains(word) || found.contains(word)) continue;
        std::istringstream fields(line.substr(end));
        std::string phones;
        for (std::string phone; fields >> phone && !phone.starts_with('#');)
            phones += (phones.empty() ? "" : " ") + phone;
        if (!phones.empty()) found.emplace(word, std::move(phones));
    }
    if (in.bad()) throw std::runtime_error(dictionary.string() + ": " + files::systemMessage(errno));
    return found;
}

std::set<std::string> modelPhones(const fs::path& acoustic) {
    std::ifstream in(acoustic / "mdef", std::ios::binary);
    if (!in) return {};
    // The CI phones come first, in either form; a model's whole mdef may
    // run to megabytes.
    std::string data(1 << 20, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (data.starts_with("BMDF") || data.starts_with("FDMB")) return binaryPhones(data);
    return textPhones(data);
}

std::string arpabet(std::string_view ipa, const std::set<std::string>& phones) {
    std::string out;
    std::u32string segment;
    bool switched = false;  // inside espeak-ng's "(fr)" telling of a change of language
    auto finish = [&] {
        appendSegment(out, segment, phones);
        segment.clear();
    };
    text::forEachScalar(ipa, [&](char32_t c) {
        if (c == U'(' || c == U')') {
            finish();
            switched = c == U'(';
        } else if (c == U'_' || text::isWhiteSpace(c) || c == U'-') {
            finish();
        } else if (!switched && !ignored(c)) {
            segment += c;
        }
    });
    finish();
    return out;
}

}  // namespace orvana::SpeechPronunciation
