// The utterances the recogniser would cut a sound into, for
// bench/hour_jobs.sh: prints their count and their seconds of sound in all
// (the share a recognition's progress counts in).
// Usage: utterances SOUND.wav (16 kHz mono 16-bit PCM)
#include "speech/audio.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: utterances SOUND.wav\n");
        return 2;
    }
    try {
        const auto pcm = orvana::SpeechAudio::readWav(argv[1]);
        const auto spans = orvana::SpeechAudio::utterances(pcm.samples, pcm.sampleRate);
        std::size_t samples = 0;
        for (const auto& s : spans) samples += s.size();
        std::printf("%zu %.3f\n", spans.size(), double(samples) / pcm.sampleRate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "utterances: %s\n", e.what());
        return 1;
    }
    return 0;
}
