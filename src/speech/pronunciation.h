// How the words of a script are said: the dictionary words each written
// word is spoken as, and their phones.
#pragma once

#include "speech/pocketsphinx.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvana::SpeechPronunciation {

// The dictionary words a written word is spoken as, lower case, in order;
// empty for a word with nothing to say.
[[nodiscard]] std::vector<std::string> spokenForms(std::string_view written, std::string_view language);

// The phones ("HH AH L OW") of each form a CMU-style pronunciation
// dictionary lists (its first variant); forms it lacks are absent.
[[nodiscard]] std::unordered_map<std::string, std::string> lookup(const std::filesystem::path& dictionary,
                                                                  const std::vector<std::string>& forms);

// Phones guessed from the spelling of forms the dictionary lacks; forms
// that cannot be guessed are absent.
[[nodiscard]] std::unordered_map<std::string, std::string> guess(
    const std::vector<std::string>& forms, const std::string& language, const std::filesystem::path& acoustic,
    std::stop_token stop, const std::filesystem::path& program = standardWorkerProgram());

}  // namespace orvana::SpeechPronunciation
