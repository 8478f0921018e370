// Written words to the dictionary words they are spoken as: numbers,
// signs and currencies read out, apostrophes and hyphens handled.
#include "speech/pronunciation.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace orvana::SpeechPronunciation {

namespace {

// An empty tag, one ICU cannot parse and one that names no language all give English, so the
// callers never hold a bogus locale.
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

// Splits one text into `forms`, with word_ as the word being gathered. Numbers come back through
// read() once ICU has spelled them, and that inner pass uses the same word_ and `forms`; it works
// because the outer pass flushes before it calls number().
class Reader {
public:
    explicit Reader(std::string_view language) : locale_(localeOf(language)) {
        english_ = std::strcmp(locale_.getLanguage(), "en") == 0;
    }

    // With `numbers` false, digits and signs only separate words. spell() reads ICU's output that
    // way, so a digit left in it cannot start number() again and recurse.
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
            // An apostrophe stays only between a word and a letter: "don’t" gives "don't" with the
            // plain sign, whereas the last one in "dogs'" ends the word.
            if (inWord && isApostrophe(c) && next < length && isLetter(text.char32At(next))) {
                word_.append(u'\'');
                i = next;
                continue;
            }
            // Whatever gets here ends the word, a hyphen too: "well-known" gives "well" and
            // "known". Flushing first also keeps the order when a digit follows letters directly.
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

    // A character that is not in the table says nothing. "$5" holds the dollar back for number()
    // to say after the amount, while the sign in "5%" or a lone "$" is spoken at once.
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
        // Takes the decimal digits of other scripts as well and gives their values 0 to 9, so
        // `whole` and `fraction` hold plain ASCII digits. −1 means no digit or the end.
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
                // Counting stops at four, which is enough to refuse a longer run: in English
                // "1,234" becomes 1234, but "1,2345" ends the number at 1 and read() takes 2345 as
                // another.
                int32_t k = i + grouping.length(), n = 0;
                while (n < 4 && digit(k) >= 0) k = text.moveIndex32(k, 1), ++n;
                if (n == 3) {
                    i += grouping.length();
                    digits(whole);
                    grouped = true;
                    continue;
                }
            }
            // The digit behind it tells a decimal point from a full stop: "5." stays a whole
            // number. A fraction is read once, so "1.2.3" gives 1.2 and then 3.
            if (!decimal.isEmpty() && text.compare(i, decimal.length(), decimal) == 0 &&
                digit(i + decimal.length()) >= 0) {
                i += decimal.length();
                digits(fraction);
            }
            break;
        }
        bool ordinal = false;
        // The suffix has to touch the digits and end there, so "4th" is an ordinal and "4things"
        // is not. spokenForms() has lower-cased the text, hence "4TH" counts too.
        if (english_ && fraction.empty() && i + 2 <= length) {
            const icu::UnicodeString suffix = text.tempSubString(i, 2);
            auto is = [&](const char16_t* s) { return suffix == icu::UnicodeString(s); };
            ordinal = (is(u"st") || is(u"nd") || is(u"rd") || is(u"th")) &&
                      !(i + 2 < length && isLetter(text.char32At(i + 2)));
            if (ordinal) i += 2;
        }

        bool one = false;
        // "007" is read as zero, zero, seven; a single "0" or the "0" of "0.5" stays a number. Up
        // to 15 digits fit an int64_t with room to spare.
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
            // "1984" is read as a year, "1,984" and "2100" as plain amounts.
            const bool year = !grouped && !ordinal && whole.size() == 4 && value >= 1100 && value <= 2099;
            spell(value, ordinal ? u"%spellout-ordinal" : year ? u"%spellout-numbering-year" : nullptr);
        }
        // `one` is set for a whole 1 alone: "$1" is "one dollar", "$1.50" keeps "dollars". The
        // currency is cleared below so that a later number does not inherit it.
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
        // The spelling may hold hyphens and spaces; read() breaks "twenty-one" into two forms.
        read(text, false);
    }

    icu::RuleBasedNumberFormat& format() {
        if (!format_) {
            UErrorCode status = U_ZERO_ERROR;
            format_ = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale_, status);
            if (U_FAILURE(status)) {
                // ICU calls do nothing when handed a failed status, so it is reset before the
                // English fallback.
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
    // Set by sign() and points into `signs`; the number that follows at once consumes it.
    const Sign* currency_ = nullptr;
    std::unique_ptr<icu::RuleBasedNumberFormat> format_;
    std::unique_ptr<icu::DecimalFormatSymbols> symbols_;
};

}  // namespace

std::vector<std::string> spokenForms(std::string_view written, std::string_view language) {
    Reader reader(language);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(written.data(), static_cast<int32_t>(written.size())));
    UErrorCode status = U_ZERO_ERROR;
    // Composing makes a letter typed with a separate accent the same as its single-character form.
    // If it fails, the text is read as it came.
    if (const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status); U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) text = std::move(composed);
    }
    text.toLower(localeOf(language));
    reader.read(text, true);
    return std::move(reader.forms);
}

}  // namespace orvana::SpeechPronunciation
