// The user's own words (model/vocabulary.h) made known to the recogniser:
// each word of each entry gets a dictionary entry (phones from the model's
// pronunciation dictionary or, when it lacks the word, guessed from the
// spelling as a script's words are) and a place in a small language model
// of its own, which the worker mixes with the model's (decoder.h).
#pragma once

#include "speech/models.h"
#include "speech/pocketsphinx.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::SpeechVocabulary {

// Whether an entry can be said by a model of `language` (a BCP 47 tag):
// every word of it has something to say ("C++" has, "—" has not), and for
// English every letter is a Latin one. Pure.
[[nodiscard]] bool sayable(std::string_view entry, std::string_view language);

// The language model of `words` (dictionary words): ARPA text of unigrams,
// the words equally likely. Pure.
[[nodiscard]] std::string unigrams(const std::vector<std::string>& words);

// What a recognition with the user's words reads.
struct Files {
    std::filesystem::path dictionary;     // `base` with the words it lacked
    std::filesystem::path languageModel;  // unigrams() of the words
};

// Writes the files for `entries` into `folder` (which exists): the words
// of the sayable entries, spoken as dictionary words, with their phones
// from `model`'s dictionary or guessed by `program`; `base` (the
// dictionary the decoder would load) gets those it lacks. Words without
// phones are left out. Nothing when no word is left. Throws Cancelled
// soon after `stop`, std::runtime_error when a file cannot be read or
// written.
[[nodiscard]] std::optional<Files> write(const std::vector<std::string>& entries, const SpeechModel& model,
                                         const std::filesystem::path& base, const std::filesystem::path& folder,
                                         std::stop_token stop = {},
                                         const std::filesystem::path& program = standardWorkerProgram());

}  // namespace orvana::SpeechVocabulary
