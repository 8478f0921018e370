// The worker program's espeak-ng part (worker_protocol.h, Pronouncing):
// only ever linked into that program, since espeak-ng sets the locale of
// the process it runs in.
#pragma once

#include <string>

namespace orvana::SpeechWorker {

// Reads words, one a line, from `commands` up to its end and writes
// "<word>\t<phones>" lines to `results` for those espeak-ng can say in
// `voice` (or in the language of its first part: "en" for "en-us").
// Returns the exit status: 0, or not when espeak-ng, its data or the voice
// is missing or the channels fail.
int pronounce(const std::string& voice, int commands, int results);

}  // namespace orvana::SpeechWorker
