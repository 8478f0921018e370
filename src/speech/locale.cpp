/*
 * Moves between two notations through ICU: BCP 47 tags, which name speech languages, and ICU
 * locale ids, which describe the user. canonicalTag() turns text into an id and back, so that
 * different spellings of one tag come out equal. displayName() takes one of each, the tag to be
 * named and the id of the language to name it in, and user() supplies such an id from the
 * environment.
 */
#include "speech/locale.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace orvana::SpeechLocale {

std::optional<std::string> canonicalTag(std::string_view text) {
    // Folder names often use the POSIX underscore; a tag never contains one.
    std::string tag(text);
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty() || tag.size() > 64) return std::nullopt;
    std::array<char, ULOC_FULLNAME_CAPACITY> id{};
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    // `parsed` receives the length of the well-formed beginning: for "en-US-!" it is 5 of 7
    // characters, so the text is refused below.
    uloc_forLanguageTag(tag.c_str(), id.data(), static_cast<int32_t>(id.size()), &parsed, &status);
    // ICU ignores an ill-formed tail; a tag must be well formed throughout.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || parsed != static_cast<int32_t>(tag.size()))
        return std::nullopt;
    // A tag can be well formed and still name no language, as "und-US" does.
    std::array<char, ULOC_FULLNAME_CAPACITY> language{};
    uloc_getLanguage(id.data(), language.data(), static_cast<int32_t>(language.size()), &status);
    if (U_FAILURE(status) || language[0] == '\0' || std::string_view(language.data()) == "und") return std::nullopt;
    std::array<char, ULOC_FULLNAME_CAPACITY> out{};
    // `true` asks ICU to fail on a field it cannot express in a tag, where it would otherwise
    // leave the field out.
    uloc_toLanguageTag(id.data(), out.data(), static_cast<int32_t>(out.size()), true, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
    return std::string(out.data());
}

std::string fromEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
    std::string value;
    // A variable that is set but empty counts as unset, and the search goes on to the next.
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && *v) {
            value = v;
            break;
        }
    // The cut comes before the comparison, so "C.UTF-8" is also taken as "C" and gives "en".
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return "en";
    return icu::Locale::createCanonical(value.c_str()).getName();
}

std::string user() {
    return fromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string displayName(const std::string& tag, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale l = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || l.isBogus() || *l.getLanguage() == '\0') return tag;
    const icu::Locale in(locale.c_str());
    icu::UnicodeString language;
    // The language is looked up alone because the full name could still contain a translated
    // region when the language itself has no name.
    l.getDisplayLanguage(in, language);
    // Without data ICU "names" a language by its code.
    if (language.isEmpty() || language == icu::UnicodeString::fromUTF8(l.getLanguage())) return tag;
    icu::UnicodeString name;
    l.getDisplayName(in, name);
    std::string out;
    name.toUTF8String(out);
    return out;
}

Parts parts(const std::string& locale) {
    const icu::Locale l(locale.c_str());
    Parts p;
    p.language = *l.getLanguage() ? l.getLanguage() : "en";
    // ICU returns an empty string for a missing country, and `region` then stays unset: "de_AT"
    // gives "de" and "AT", "de" just "de".
    if (*l.getCountry()) p.region = l.getCountry();
    return p;
}

}  // namespace orvana::SpeechLocale
