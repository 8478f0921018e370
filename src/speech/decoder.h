// Recognition inside the worker processes, on PocketSphinx.
//
// The first worker (the program orvana-speech-worker) loads the model
// while the caller is still taking the sound out of the video, then reads
// the WAV file's name from its command channel, cuts the sound into
// utterances and forks the other workers from itself, so that each starts
// with a loaded decoder of its own (a copy-on-write copy: no second load,
// and the model's memory is shared) and with the samples. Every worker takes utterances one at a time, in
// the decoding order, from a counter in shared memory until none is left,
// and reports on the one results pipe (worker_protocol.h). The first worker
// waits for the others and exits with status 0 when all went well; any
// other end (a load failure, a failed or crashed worker) is a failure. The
// other workers die with the first.
#pragma once

#include "speech/worker_protocol.h"

namespace orvana::SpeechWorker {

// Exit statuses of the first worker besides 0 (success) and 1 (failure).
constexpr int loadFailed = 2;      // the model did not load
constexpr int libraryExited = 3;   // the library ended the process itself
constexpr int soundUnreadable = 4; // reported as an Unreadable event

// The share of the language model the user's own words get when a setup
// names them: enough that a name the model never heard wins where the
// sound says it, little enough that it is not heard where nobody said it
// (bench/vocabulary.py measures both).
constexpr float vocabularyWeight = 0.02f;

// The first worker's whole life: loads the model, decodes the sound named
// on `command` and reports on `results`. Never returns.
[[noreturn]] void lead(const Setup& setup, int command, int results);

}  // namespace orvana::SpeechWorker
