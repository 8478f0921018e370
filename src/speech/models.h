// Installed speech models and where they are looked for.
//
// A model is a folder named by its language tag inside one of the model
// roots: the user's `$XDG_DATA_HOME/Orvana/SpeechModels/<tag>/` and the
// system's `/usr/share/pocketsphinx/model/<tag>/` (Debian's pocketsphinx-en-us
// installs `en-us`). It holds an acoustic model folder (with `mdef`, `means`,
// `variances`, `transition_matrices` and `mixture_weights` or `sendump`), a
// language model (`*.lm.bin`, `*.lm`, `*.arpa` or `*.lm.dmp`; phone language
// models are not word models and are passed over) and a pronunciation
// dictionary (`*.dict` or `*.dic`). Finding models looks at names and sizes
// only; nothing here loads a model.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvana {

struct SpeechModel {
    std::string tag;                      // canonical BCP 47 tag, "en-US"
    std::filesystem::path acoustic;       // acoustic model folder
    std::filesystem::path languageModel;  // n-gram language model file
    std::filesystem::path dictionary;     // pronunciation dictionary file
    friend bool operator==(const SpeechModel&, const SpeechModel&) = default;
};

// The model roots, the user's first so that a model the user installs
// takes the place of the system's for the same language:
// $XDG_DATA_HOME/Orvana/SpeechModels (default ~/.local/share/…) and
// /usr/share/pocketsphinx/model.
[[nodiscard]] std::vector<std::filesystem::path> standardModelRoots();

// The model in one folder, if it is complete. Looks only at names and
// sizes (every required file present and not empty), never loads anything.
[[nodiscard]] std::optional<SpeechModel> readModelFolder(const std::filesystem::path& folder);

// Where models' trimmed dictionaries are kept (see dictionary_cache.h):
// the program's cache folder + "SpeechModels" (files::programCache(),
// by default ~/.cache/Orvana/SpeechModels), made private to the user.
[[nodiscard]] std::filesystem::path standardCacheFolder();

// The key of `model`'s trimmed dictionary in `cache` (dictionary_cache.h),
// with `cache` made first, a private folder of the user's
// (files::privateFolder); empty when it cannot be, and then no trimmed
// dictionary is kept.
[[nodiscard]] std::filesystem::path trimmedDictionaryKey(const SpeechModel& model, const std::filesystem::path& cache);

// The complete models in the roots: root by root, folders in name order;
// a tag found again later is passed over. Missing roots are skipped.
[[nodiscard]] std::vector<SpeechModel> findModels(const std::vector<std::filesystem::path>& roots);

}  // namespace orvana
