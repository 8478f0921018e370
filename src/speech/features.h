// The worker program's part for learning a voice (voice.h): the cepstra
// of stretches of a recording, computed as the recogniser computes them,
// written in the files SphinxTrain's tools read. Only ever linked into the
// worker program, like the decoder.
#pragma once

#include <filesystem>

namespace orvana::SpeechWorker {

// Reads from `commands`, up to its end, the name of a 16 kHz WAV file on
// the first line, then lines "<begin> <end> <file>": samples [begin, end)
// of the sound, and the file to write their cepstra to (a 32-bit count of
// the numbers, then the numbers, in this machine's byte order), with the
// front end settings of the acoustic model folder `acoustic`. Writes
// "F <n>" to `results` after each file, n counting from 0. Returns the exit
// status: 0, or not when the model's settings, the sound or a file fails.
int features(const std::filesystem::path& acoustic, int commands, int results);

}  // namespace orvana::SpeechWorker
