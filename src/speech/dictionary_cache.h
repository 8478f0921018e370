// Trimmed pronunciation dictionaries, kept in a cache folder.
//
// A pronunciation dictionary lists far more words than a language model
// knows (Debian's: 134,000 against 73,000), and a decoder never recognises
// a word its language model lacks. Reading the dictionary is much of the
// time it takes to load a model, so the words of the model are kept in a
// trimmed copy in the cache folder: the same recognition, loaded sooner.
//
// Copies are named by the files they are made from, so that a changed
// dictionary or language model gets a new one, and by their own size:
// "<key>-<bytes>.dict". The size lets a reader tell a sound copy from one
// that a stopped writer left half-written or that was damaged since.
#pragma once

#include "speech/models.h"

#include <filesystem>
#include <set>
#include <string>

namespace orvana::SpeechDictionaryCache {

// The key of a model's trimmed dictionary in `cache` (a path without the
// size and extension); empty when `cache` is empty or the model's files
// cannot be looked at.
[[nodiscard]] std::filesystem::path key(const SpeechModel& model, const std::filesystem::path& cache);

// The sound trimmed dictionary for a key, or empty. Damaged copies are
// removed, and so are half-written ones that a stopped writer left.
[[nodiscard]] std::filesystem::path find(const std::filesystem::path& key);

// Writes the lines of `dictionary` whose word is in `words` as the trimmed
// dictionary for `key`, through a partial file renamed into place when
// complete. The cache folder must exist (the application makes it, see
// models.h's trimmedDictionaryKey). Failures leave nothing behind and are
// not reported: the cache only saves time.
void write(const std::filesystem::path& key, const std::filesystem::path& dictionary, const std::set<std::string>& words);

}  // namespace orvana::SpeechDictionaryCache
