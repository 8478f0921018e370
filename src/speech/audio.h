// Sound as a recogniser takes it: 16-bit mono PCM samples read from a WAV
// file, and the stretches of it that hold speech. A recogniser works on
// one utterance at a time; cutting a long recording at its pauses gives
// utterances that can be decoded independently (and so at the same time on
// several cores) without cutting through a word, and lets long silences be
// skipped instead of decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace orvana::SpeechAudio {

struct Pcm {
    int sampleRate = 0;                 // samples per second
    std::vector<std::int16_t> samples;  // mono, in time order

    [[nodiscard]] double duration() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0;
    }
};

// Reads a RIFF/WAVE file holding 16-bit PCM with one channel. A data chunk
// whose size is 0 or runs past the end of the file (a writer that never
// finished its header) is taken to run to the end of the file.
// Throws std::runtime_error naming the file when it cannot be read or is
// not such a WAV file.
[[nodiscard]] Pcm readWav(const std::filesystem::path& file);

// The length in seconds of the sound readWav would read, from the file's
// header and size alone. Throws what readWav throws.
[[nodiscard]] double wavDuration(const std::filesystem::path& file);

// A stretch of samples [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;

    [[nodiscard]] std::size_t size() const { return end - begin; }
    friend bool operator==(const Span&, const Span&) = default;
};

struct SplitOptions {
    double minPause = 0.3;    // seconds of quiet that end an utterance
    double margin = 0.15;     // seconds of quiet kept before and after speech (at most minPause / 2)
    double minSpeech = 0.1;   // seconds of sound an utterance needs; shorter blips are dropped
    double maxLength = 8;     // seconds; longer speech is cut at its quietest moment
    friend bool operator==(const SplitOptions&, const SplitOptions&) = default;
};

// The level of each 10 ms frame of the samples (the last one may be
// shorter) in dB over one quantisation step: digital silence is 0, full
// scale about 90. Pure.
[[nodiscard]] std::vector<double> frameLevels(std::span<const std::int16_t> samples, int sampleRate);

// The utterances of the recording, in time order, not overlapping. Quiet
// is judged against the recording's own noise floor, so steady background
// noise counts as quiet and a recording with no quiet at all is one long
// stretch of speech (cut only where it is longer than maxLength). Leading,
// trailing and long inner silences are left out. Pure.
[[nodiscard]] std::vector<Span> utterances(std::span<const std::int16_t> samples, int sampleRate,
                                           const SplitOptions& options = {});

// The order in which `workers` decoders that each take the next utterance
// when they are free should take them, so that all finish as early as
// possible (decoding time taken to grow with length). The makespan of a
// few utterances depends much on the order, so up to eight are ordered by
// trying every order (time order wins ties); more go longest first, which
// leaves only short ones for the end, within blocks of `longBlock`
// utterances taken in time order. Indices into `spans`. Pure.
constexpr std::size_t longBlock = 32;
[[nodiscard]] std::vector<std::size_t> decodingOrder(const std::vector<Span>& spans, int workers);

// How long `workers` take for the spans in that order, in samples: each
// free decoder takes the next span.
[[nodiscard]] std::size_t makespan(const std::vector<Span>& spans, const std::vector<std::size_t>& order, int workers);

}  // namespace orvana::SpeechAudio
