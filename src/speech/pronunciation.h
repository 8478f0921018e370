// How the words of a script are said, for a recogniser that may hear only
// those words. A written word ("42,", "Don't", "well-known") is spoken as
// one or more dictionary words ("forty two", "don't", "well known"); each
// of those has its phones from the model's pronunciation dictionary or,
// when the dictionary lacks it, guessed from its spelling by espeak-ng and
// put in the phones of the acoustic model.
//
// espeak-ng runs in the worker program (worker.h), never in the calling
// process: its initialisation sets the process's locale, which a process
// with other threads and the user's locale must not have changed under it.
#pragma once

#include "speech/pocketsphinx.h"

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvana::SpeechPronunciation {

// The dictionary words a written word is spoken as, lower case, in order:
// "Hello," gives "hello"; "Don't" "don't"; "well-known" "well", "known";
// "42" "forty", "two"; "1999" "nineteen", "ninety-nine" read as a year;
// "3rd" "third"; "$5" "five", "dollars"; "—" nothing. Numbers are spelled
// out by ICU in `language` (a BCP 47 tag; "" is English), whose decimal
// and grouping separators they are read with; words in any script are
// kept, lowered by the language's rules. Pure and thread-safe.
[[nodiscard]] std::vector<std::string> spokenForms(std::string_view written, std::string_view language);

// The phones ("HH AH L OW") of each of `forms` that the pronunciation
// dictionary (CMU format: "word PH PH …", further variants "word(2) …")
// lists, from its first entry for the word; forms it lacks are absent.
// Throws std::runtime_error when the file cannot be read.
[[nodiscard]] std::unordered_map<std::string, std::string> lookup(const std::filesystem::path& dictionary,
                                                                  const std::vector<std::string>& forms);

// The context-independent phones of an acoustic model folder, as its
// `mdef` (text or binary) lists them ("AA", …, "SIL", "+NSN+"); empty when
// it has none that can be read.
[[nodiscard]] std::set<std::string> modelPhones(const std::filesystem::path& acoustic);

// The ARPAbet phones ("K AE T") for espeak-ng's IPA output (phones
// separated by '_', words by spaces: "k_ˈæ_t"), keeping only those in
// `phones`. Stress and length marks are dropped; diphthongs and r-coloured
// vowels become their ARPAbet phone; sounds English lacks become the
// nearest it has. Empty when nothing is left. Pure.
[[nodiscard]] std::string arpabet(std::string_view ipa, const std::set<std::string>& phones);

// Phones guessed from the spelling of `forms` (spokenForms() output, as
// the dictionary lacks them) by espeak-ng in `language`, in the phones of
// the acoustic model folder `acoustic`. Forms espeak-ng cannot say, and
// any form when the worker program, espeak-ng or its voice for the
// language is missing or the model's phones cannot be read, are absent. Throws Cancelled soon after `stop`,
// std::runtime_error when no process can be started.
[[nodiscard]] std::unordered_map<std::string, std::string> guess(
    const std::vector<std::string>& forms, const std::string& language, const std::filesystem::path& acoustic,
    std::stop_token stop, const std::filesystem::path& program = standardWorkerProgram());

}  // namespace orvana::SpeechPronunciation
