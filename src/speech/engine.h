// A speech engine turns recorded sound into timed text on this machine.
// The transcription driver only needs two things from one: which languages
// it can recognise right now, and the recognised pieces of a WAV file in
// one of them. Everything else (models, decoders, threads or processes) is
// the engine's own business, so another engine can be added beside the
// first without touching the driver.
#pragma once

#include "model/builder.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvana {

class SpeechEngine {
public:
    // How much of the audio has been recognised, 0…1. May be called from
    // any thread, but never from two at once; values never decrease.
    using Progress = std::function<void(double fraction)>;

    virtual ~SpeechEngine() = default;

    // The BCP 47 tags ("en-US") of the languages whose models are installed
    // and look usable, each once, in the engine's order of preference.
    // Cheap enough to call whenever a list is shown; never throws.
    [[nodiscard]] virtual std::vector<std::string> languages() const = 0;

    // Recognises the speech in `wav` (16 kHz mono 16-bit PCM) in `language`,
    // one of languages(). Returns the recognised pieces in time order, with
    // times in seconds from the start of the file, written as a person
    // would write them; empty when nothing was said.
    // Throws CaptionError::speechUnavailable when the engine cannot run (a
    // missing or broken model), Cancelled when `stop` is requested (soon
    // after the request), std::runtime_error when the file cannot be read.
    [[nodiscard]] virtual std::vector<CaptionBuilder::Piece> transcribe(const std::filesystem::path& wav,
                                                                        const std::string& language,
                                                                        const Progress& progress,
                                                                        std::stop_token stop) const = 0;
};

}  // namespace orvana
