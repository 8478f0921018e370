#include "speech/pronunciation.h"

#include "model/error.h"
#include "model/files.h"
#include "model/text.h"
#include "speech/worker.h"
#include "speech/worker_protocol.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace orvana::SpeechPronunciation {

namespace fs = std::filesystem;

namespace {

// ---- Written words to spoken words ----

icu::Locale localeOf(std::string_view language) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale =
        icu::Locale::forLanguageTag(icu::StringPiece(language.data(), static_cast<int32_t>(language.size())), status);
    if (language.empty() || U_FAILURE(status) || locale.isBogus() || !*locale.getLanguage()) return icu::Locale("en");
    return locale;
}

bool isLetter(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }
bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }
bool isApostrophe(UChar32 c) { return c == u'\'' || c == 0x2019 || c == 0x02BC; }

// What English says for a sign; a currency comes after the amount it
// stands before ("$5": "five dollars").
struct Sign {
    UChar32 c;
    const char* word;
    const char* one = nullptr;  // a currency: the word for exactly one
};
constexpr std::array signs{
    Sign{u'&', "and"},     Sign{u'%', "percent"},         Sign{u'+', "plus"},
    Sign{u'=', "equals"},  Sign{u'@', "at"},              Sign{u'$', "dollars", "dollar"},
    Sign{0x20AC, "euros", "euro"}, Sign{0xA3, "pounds", "pound"},
};

class Reader {
public:
    explicit Reader(std::string_view language) : locale_(localeOf(language)) {
        english_ = std::strcmp(locale_.getLanguage(), "en") == 0;
    }

    void read(const icu::UnicodeString& text, bool numbers) {
        const int32_t length = text.length();
        for (int32_t i = 0; i < length;) {
            const UChar32 c = text.char32At(i);
            const int32_t next = text.moveIndex32(i, 1);
            if (c == 0xAD) {  // a soft hyphen (ICU's German numbers have them) joins
                i = next;
                continue;
            }
            const bool inWord = !word_.isEmpty();
            if ((isLetter(c) && !u_isdigit(c)) || (inWord && (isMark(c) || c == 0x200C || c == 0x200D))) {
                word_.append(c);
                i = next;
                continue;
            }
            if (inWord && isApostrophe(c) && next < length && isLetter(text.char32At(next))) {
                word_.append(u'\'');
                i = next;
                continue;
            }
            flush();
            if (numbers && u_isdigit(c)) {
                i = number(text, i);
                continue;
            }
            if (numbers && english_) sign(c, next < length && u_isdigit(text.char32At(next)));
            i = next;
        }
        flush();
    }

    std::vector<std::string> forms;

private:
    void flush() {
        if (word_.isEmpty()) return;
        std::string s;
        forms.push_back(word_.toUTF8String(s));
        word_.remove();
    }

    void sign(UChar32 c, bool beforeNumber) {
        for (const Sign& s : signs) {
            if (s.c != c) continue;
            if (s.one && beforeNumber) currency_ = &s;
            else forms.emplace_back(s.word);
        }
    }

    // Reads the number at `i` and what belongs to it; returns where it ends.
    int32_t number(const icu::UnicodeString& text, int32_t i) {
        const int32_t length = text.length();
        auto digit = [&](int32_t k) {
            return k < length && u_isdigit(text.char32At(k)) ? u_charDigitValue(text.char32At(k)) : -1;
        };
        auto digits = [&](std::string& into) {
            while (digit(i) >= 0) {
                into += static_cast<char>('0' + digit(i));
                i = text.moveIndex32(i, 1);
            }
        };
        using Symbols = icu::DecimalFormatSymbols;
        const Symbols& symbols = this->symbols();
        const icu::UnicodeString& grouping = symbols.getConstSymbol(Symbols::kGroupingSeparatorSymbol);
        const icu::UnicodeString& decimal = symbols.getConstSymbol(Symbols::kDecimalSeparatorSymbol);
        std::string whole, fraction;
        bool grouped = false;
        digits(whole);
        for (;;) {
            // A grouping separator has exactly three digits after it.
            if (!grouping.isEmpty() && text.compare(i, grouping.length(), grouping) == 0) {
                int32_t k = i + grouping.length(), n = 0;
                while (n < 4 && digit(k) >= 0) k = text.moveIndex32(k, 1), ++n;
                if (n == 3) {
                    i += grouping.length();
                    digits(whole);
                    grouped = true;
                    continue;
                }
            }
            if (!decimal.isEmpty() && text.compare(i, decimal.length(), decimal) == 0 &&
                digit(i + decimal.length()) >= 0) {
                i += decimal.length();
                digits(fraction);
            }
            break;
        }
        bool ordinal = false;
        if (english_ && fraction.empty() && i + 2 <= length) {
            const icu::UnicodeString suffix = text.tempSubString(i, 2);
            auto is = [&](const char16_t* s) { return suffix == icu::UnicodeString(s); };
            ordinal = (is(u"st") || is(u"nd") || is(u"rd") || is(u"th")) &&
                      !(i + 2 < length && isLetter(text.char32At(i + 2)));
            if (ordinal) i += 2;
        }

        bool one = false;
        if (whole.size() > 15 || (whole.size() > 1 && whole[0] == '0')) {
            // A code or a number too long to read as one: digit by digit.
            for (char d : whole + fraction) spell(static_cast<std::int32_t>(d - '0'));
        } else if (!fraction.empty()) {
            const std::string both = whole + '.' + fraction;
            double value = 0;
            std::from_chars(both.data(), both.data() + both.size(), value);
            spell(value);
        } else {
            std::int64_t value = 0;
            std::from_chars(whole.data(), whole.data() + whole.size(), value);
            one = value == 1;
            const bool year = !grouped && !ordinal && whole.size() == 4 && value >= 1100 && value <= 2099;
            spell(value, ordinal ? u"%spellout-ordinal" : year ? u"%spellout-numbering-year" : nullptr);
        }
        if (currency_) forms.emplace_back(one ? currency_->one : currency_->word);
        currency_ = nullptr;
        return i;
    }

    // Spells a number with a rule set of the language's, or its default
    // one when it has no such set.
    template <class T>
    void spell(T value, const char16_t* rules = nullptr) {
        icu::RuleBasedNumberFormat& format = this->format();
        icu::UnicodeString text;
        UErrorCode status = U_ZERO_ERROR;
        icu::FieldPosition position;
        if (rules) format.format(value, icu::UnicodeString(rules), text, position, status);
        if (!rules || U_FAILURE(status)) {
            text.remove();
            format.format(value, text);
        }
        text.toLower(locale_);
        read(text, false);
    }

    icu::RuleBasedNumberFormat& format() {
        if (!format_) {
            UErrorCode status = U_ZERO_ERROR;
            format_ = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale_, status);
            if (U_FAILURE(status)) {
                status = U_ZERO_ERROR;
                format_ = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("en"), status);
            }
        }
        return *format_;
    }

    const icu::DecimalFormatSymbols& symbols() {
        if (!symbols_) {
            UErrorCode status = U_ZERO_ERROR;
            symbols_ = std::make_unique<icu::DecimalFormatSymbols>(locale_, status);
        }
        return *symbols_;
    }

    icu::Locale locale_;
    bool english_ = false;
    icu::UnicodeString word_;
    const Sign* currency_ = nullptr;
    std::unique_ptr<icu::RuleBasedNumberFormat> format_;
    std::unique_ptr<icu::DecimalFormatSymbols> symbols_;
};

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

// espeak-ng's name for the voice of a language tag ("en-US": "en-us").
std::string voiceOf(const std::string& language) {
    std::string voice = language.empty() ? "en-us" : text::lowercaseAscii(language);
    for (char& c : voice)
        if (c == '_') c = '-';
    return voice;
}

// What may go to the worker as one line.
bool sayable(const std::string& form) {
    if (form.empty() || form.size() > 200) return false;
    for (unsigned char c : form)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

std::vector<std::string> spokenForms(std::string_view written, std::string_view language) {
    Reader reader(language);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(written.data(), static_cast<int32_t>(written.size())));
    UErrorCode status = U_ZERO_ERROR;
    if (const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status); U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) text = std::move(composed);
    }
    text.toLower(localeOf(language));
    reader.read(text, true);
    return std::move(reader.forms);
}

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

std::unordered_map<std::string, std::string> guess(const std::vector<std::string>& forms, const std::string& language,
                                                   const fs::path& acoustic, std::stop_token stop,
                                                   const fs::path& program) {
    if (stop.stop_requested()) throw Cancelled();
    std::unordered_map<std::string, std::string> guessed;
    std::set<std::string> wanted;
    for (const auto& f : forms)
        if (sayable(f)) wanted.insert(f);
    const std::set<std::string> phones = modelPhones(acoustic);
    if (wanted.empty() || phones.empty()) return guessed;

    std::optional<SpeechWorker::WorkerProcess> worker;
    try {
        worker.emplace(program, SpeechWorker::arguments(SpeechWorker::Pronouncing{voiceOf(language), ::getpid()}));
    } catch (const CaptionError&) {
        return guessed;  // no worker program: nothing is guessed
    }
    std::string list;
    for (const auto& w : wanted) list += w + '\n';
    worker->send(list);
    worker->readLines(stop, [&](std::string_view line) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) return;
        std::string form(line.substr(0, tab));
        if (!wanted.contains(form) || guessed.contains(form)) return;
        if (std::string mapped = arpabet(line.substr(tab + 1), phones); !mapped.empty())
            guessed.emplace(std::move(form), std::move(mapped));
    });
    // A worker that failed (no espeak-ng data, no voice) has said nothing.
    (void)worker->reap();
    if (stop.stop_requested()) throw Cancelled();
    return guessed;
}

}  // namespace orvana::SpeechPronunciation
