// Language tags and their names as the user reads them, from ICU. A speech
// language is named by its BCP 47 tag ("en-US"); the user's own locale
// (from the environment, as every Linux program takes it) decides the
// language its display names are written in and which speech language a
// new project starts with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvana::SpeechLocale {

// The tag in canonical BCP 47 form: "en-us" and "en_US" give "en-US".
// Nothing when the text is not a well-formed tag naming a language.
[[nodiscard]] std::optional<std::string> canonicalTag(std::string_view text);

// The user's locale as an ICU locale id ("de_AT"): the first non-empty of
// LC_ALL, LC_MESSAGES and LANG, without its codeset and modifier
// ("de_AT.UTF-8@euro" gives "de_AT"). "C", "POSIX" or nothing at all give
// "en", the language of untranslated programs.
[[nodiscard]] std::string user();
[[nodiscard]] std::string fromEnvironment(const char* lcAll, const char* lcMessages, const char* lang);

// The display name of a tag in the language of `locale` ("de-AT" in "en"
// gives "German (Austria)"); the tag itself when ICU has no name for its
// language or the text is no tag.
[[nodiscard]] std::string displayName(const std::string& tag, const std::string& locale);

// A locale's language code ("en" when it has none) and region code.
struct Parts {
    std::string language;
    std::optional<std::string> region;
};
[[nodiscard]] Parts parts(const std::string& locale);

}  // namespace orvana::SpeechLocale
