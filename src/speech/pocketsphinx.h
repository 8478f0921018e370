// The speech engine on CMU PocketSphinx, recognising speech on this machine
// with installed models.
//
// A model is a folder named by its language tag inside one of the model
// roots: the user's `$XDG_DATA_HOME/Orvana/SpeechModels/<tag>/` and the
// system's `/usr/share/pocketsphinx/model/<tag>/` (Debian's pocketsphinx-en-us
// installs `en-us`). It holds an acoustic model folder (with `mdef`, `means`,
// `variances`, `transition_matrices` and `mixture_weights` or `sendump`), a
// language model (`*.lm.bin`, `*.lm`, `*.arpa` or `*.lm.dmp`; phone language
// models are not word models and are passed over) and a pronunciation
// dictionary (`*.dict` or `*.dic`).
//
// Recognition cuts the recording into utterances at its pauses and decodes
// them in parallel, one decoder per core. The decoders run in worker
// processes: one loads the model and forks the others from itself, so the
// model is loaded once and its memory shared. Processes rather than
// threads, because PocketSphinx ends the whole process (exit or crash) on
// some damaged model files instead of reporting an error, and because a
// worker can be stopped at once when the user cancels, even in the middle
// of loading a model or finishing an utterance. A worker that fails makes
// the engine unavailable for that call; the caller's process carries on.
#pragma once

#include "speech/audio.h"
#include "speech/engine.h"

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

// Where models' trimmed dictionaries are kept (see PocketSphinxEngine):
// $XDG_CACHE_HOME/Orvana/SpeechModels (default ~/.cache/…); empty when
// there is no home either.
[[nodiscard]] std::filesystem::path standardCacheFolder();

// The complete models in the roots: root by root, folders in name order;
// a tag found again later is passed over. Missing roots are skipped.
[[nodiscard]] std::vector<SpeechModel> findModels(const std::vector<std::filesystem::path>& roots);

class PocketSphinxEngine final : public SpeechEngine {
public:
    struct Options {
        int workers = 0;  // decoders at once; 0: one per available core, at most 4
        SpeechAudio::SplitOptions split;
        // Where a copy of each model's dictionary trimmed to the words of its
        // language model is kept; it loads in two thirds of the time and
        // recognises the same. Written after the first transcription with
        // the model; empty: none.
        std::filesystem::path cache = standardCacheFolder();
    };

    explicit PocketSphinxEngine(std::vector<std::filesystem::path> roots = standardModelRoots());
    PocketSphinxEngine(std::vector<std::filesystem::path> roots, Options options);

    // Scans the roots on every call, so models installed meanwhile appear.
    [[nodiscard]] std::vector<std::string> languages() const override;

    // Starts the worker that loads the model at once. A session's pieces
    // are single words. Any thread, but the session must end before that
    // thread does: the workers die with the thread that started them (so
    // that they can never outlive the application). Sessions may overlap.
    [[nodiscard]] std::unique_ptr<Session> begin(const std::string& language) const override;

private:
    std::vector<std::filesystem::path> roots_;
    Options options_;
};

}  // namespace orvana
