// A speech engine turns recorded sound into timed text on this machine.
// The transcription driver only needs two things from one: which languages
// it can recognise right now, and the recognised pieces of a WAV file in
// one of them. Everything else (models, decoders, threads or processes) is
// the engine's own business, so another engine can be added beside the
// first without touching the driver.
//
// A recognition begins before its sound exists: the driver begins a session
// for the language, then takes the sound out of the video, then hands the
// file to the session. An engine can load its model in the meantime.
#pragma once

#include "model/builder.h"
#include "speech/journal.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace orvana {

class SpeechEngine {
public:
    // How much of the audio has been recognised, 0…1. May be called from
    // any thread, but never from two at once; values never decrease.
    using Progress = std::function<void(double fraction)>;

    // One recognition in one language, used once.
    class Session {
    public:
        // Ends whatever the session started, at once, if it is still running.
        virtual ~Session() = default;

        // Recognises the speech in `wav` (16 kHz mono 16-bit PCM). Returns
        // the recognised pieces in time order, with times in seconds from the
        // start of the file, written as a person would write them; empty
        // when nothing was said. Filler words the engine heard ("um", "uh")
        // are pieces of their own, bare and in lower case
        // (Cuts::isFillerText), left out of the writing.
        // Throws CaptionError::speechUnavailable when the engine cannot run
        // (a missing or broken model), Cancelled when `stop` is requested
        // (soon after the request), std::runtime_error when the file cannot
        // be read.
        [[nodiscard]] virtual std::vector<CaptionBuilder::Piece> transcribe(const std::filesystem::path& wav,
                                                                            const Progress& progress,
                                                                            std::stop_token stop) = 0;

        // The same, keeping what is heard in `journal` as it goes and
        // taking up what it heard before (speech/journal.h): the pieces are
        // those an uninterrupted run gives. Throws what `journal` throws
        // too (SpeechJournal::DiskFull). An engine that cannot keep its
        // work recognises everything, as transcribe() does.
        [[nodiscard]] virtual std::vector<CaptionBuilder::Piece> transcribe(const std::filesystem::path& wav,
                                                                            const Progress& progress,
                                                                            std::stop_token stop,
                                                                            SpeechJournal::Writer& journal) {
            (void)journal;
            return transcribe(wav, progress, std::move(stop));
        }
    };

    virtual ~SpeechEngine() = default;

    // The BCP 47 tags ("en-US") of the languages whose models are installed
    // and look usable, each once, in the engine's order of preference.
    // Cheap enough to call whenever a list is shown; never throws.
    [[nodiscard]] virtual std::vector<std::string> languages() const = 0;

    // What recognition in `language` hears with besides the language (its
    // model's files, the user's voice profile), as a text that changes
    // when any of them does: a journal's work is taken up only by a run
    // with the same. Empty when the engine has nothing more to say.
    [[nodiscard]] virtual std::string identity(const std::string& language) const {
        (void)language;
        return {};
    }

    // Begins a recognition in `language`, one of languages(). Returns at
    // once; the engine may get ready in the background.
    // Throws CaptionError::speechUnavailable when the language's model is
    // gone.
    [[nodiscard]] virtual std::unique_ptr<Session> begin(const std::string& language) const = 0;

    // The same for a recognition that should also know the user's own
    // words and names (model/vocabulary.h entries: "Dashwood", "Kubernetes
    // cluster"). An engine that cannot learn words recognises without them.
    [[nodiscard]] virtual std::unique_ptr<Session> begin(const std::string& language,
                                                         const std::vector<std::string>& vocabulary) const {
        (void)vocabulary;
        return begin(language);
    }

    // begin() and Session::transcribe() in one.
    [[nodiscard]] std::vector<CaptionBuilder::Piece> transcribe(const std::filesystem::path& wav,
                                                                const std::string& language, const Progress& progress,
                                                                std::stop_token stop) const {
        return begin(language)->transcribe(wav, progress, std::move(stop));
    }
};

}  // namespace orvana
