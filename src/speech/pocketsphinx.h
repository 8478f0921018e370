// The speech engine on CMU PocketSphinx, recognising speech on this machine
// with installed models (models.h).
//
// Recognition cuts the recording into utterances at its pauses and decodes
// them in parallel, one decoder per core, in worker processes (worker.h,
// decoder.h) that load the model once and share its memory. The first of
// them is a program of its own, installed beside the application's. A
// worker that fails makes the engine unavailable for that call; the
// caller's process carries on, whatever threads it runs and whatever
// locale it is in. A recognition with the user's voice profile that fails
// is done again with the plain model, so that a damaged profile costs the
// profile's help and nothing more.
#pragma once

#include "speech/audio.h"
#include "speech/engine.h"
#include "speech/models.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvana {

// The worker program, orvana-speech-worker: beside the running program,
// in ../libexec/orvana from it, where `cmake --install` puts it, or in the
// build tree it was built in, whichever exists first (the last when none).
[[nodiscard]] std::filesystem::path standardWorkerProgram();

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
        // The program that runs the first worker.
        std::filesystem::path worker = standardWorkerProgram();
        // An acoustic model folder adapted to the user's voice (a voice
        // profile's, voice_profile.h) that takes the place of the model's
        // own for the language `voiceLanguage`; empty: none.
        std::filesystem::path voice;
        std::string voiceLanguage;
        // Called when recognition could not run with `voice` (a damaged
        // file) and the words were recognised with the model's own
        // acoustic folder instead, on the thread that recognises, with why
        // the adapted model did not load (empty when it loaded and failed
        // later). None: nobody is told.
        std::function<void(const std::string& why)> voiceUnusable;
    };

    explicit PocketSphinxEngine(std::vector<std::filesystem::path> roots = standardModelRoots());
    PocketSphinxEngine(std::vector<std::filesystem::path> roots, Options options);

    // Decoders at once when Options::workers is 0: one per core this
    // process may run on, at most 4.
    [[nodiscard]] static int defaultWorkers();

    // The pieces a session gives for what `journal` heard (the words of
    // the utterances it kept, in time order), for the words of a
    // recognition stopped half way.
    [[nodiscard]] static std::vector<CaptionBuilder::Piece> pieces(const SpeechJournal::Journal& journal);

    // The model's files and the voice profile used for the language, each
    // with its last change.
    [[nodiscard]] std::string identity(const std::string& language) const override;

    // Scans the roots on every call, so models installed meanwhile appear.
    [[nodiscard]] std::vector<std::string> languages() const override;

    // Starts the worker that loads the model at once; throws
    // CaptionError::speechUnavailable when the worker program is missing. A session's pieces
    // are single words. Any thread, but the session must end before that
    // thread does: the workers die with the thread that started them (so
    // that they can never outlive the application). Sessions may overlap.
    [[nodiscard]] std::unique_ptr<Session> begin(const std::string& language) const override;

    // With the user's words: their dictionary entries and language model
    // (vocabulary.h) are written into a private temporary folder that the
    // session removes when it ends. Entries that cannot be said are left
    // out. The pronunciations are found before it returns (a dictionary
    // look-up, and a guess by the worker program for words the dictionary
    // lacks).
    [[nodiscard]] std::unique_ptr<Session> begin(const std::string& language,
                                                 const std::vector<std::string>& vocabulary) const override;

private:
    std::vector<std::filesystem::path> roots_;
    Options options_;
};

}  // namespace orvana
