// The sound of an export: the kept pieces of the source's first audio
// stream, decoded, resampled for AAC, cut to the pieces (with silence before
// a stream that starts late), encoded and written to the output file in
// step with the pictures. Each piece takes as many samples as its output
// stretch, from the sample at its source start, so sound and pictures are
// cut at the same instants; where two pieces meet, the sound fades out and
// in over a few milliseconds so that the join does not click. Internal to
// the video pipeline.
//
// It reads from its own handle on the source, so it keeps pace with the
// video packets without a queue. One thread at a time: the encoding thread
// of the export.
#pragma once

#include "model/cuts.h"
#include "video/media.h"
#include "video/splice.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace orvana::VideoPipeline {

class SoundTrack {
public:
    // Opens the source's sound for the pieces of `timeline` (source
    // seconds; at least one) and an AAC encoder at `bitRate` (half that for mono). A
    // source without sound, or whose sound cannot be decoded, gives a track
    // that is not present(). Throws what media::Input throws,
    // CaptionError::exportFailed when there is no AAC encoder, and
    // std::runtime_error with FFmpeg's message when the encoder cannot open.
    SoundTrack(const std::filesystem::path& source, const Cuts::Timeline& timeline, std::stop_token stop, int bitRate);

    [[nodiscard]] bool present() const { return encoder_ != nullptr; }
    // The opened encoder, for the output stream's parameters; owned here.
    [[nodiscard]] AVCodecContext* encoder() const { return encoder_.get(); }

    // The output stream the packets go to; set before the first writeUntil.
    void setStream(AVStream* s) { stream_ = s; }

    // Writes sound up to `seconds` of output time (to the end when infinite).
    // Returns early, writing less, once the stop token fires. Throws
    // std::runtime_error with FFmpeg's message when decoding, encoding or
    // writing fails.
    void writeUntil(double seconds, AVFormatContext* out);

private:
    void readMore();
    void receiveDecoded();
    void resample(const AVFrame* in);
    void keep(uint8_t* const* planes, long long samples);
    void encodeFromFifo(int samples, AVFormatContext* out);
    void drain(AVFormatContext* out);

    struct FifoFreer {
        void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
    };

    media::Input in_;
    int index_ = -1;
    double start_;
    std::stop_token stop_;
    media::CodecContext decoder_, encoder_;
    media::Resampler swr_;
    std::unique_ptr<AVAudioFifo, FifoFreer> fifo_;
    media::Packet packet_;
    AVStream* stream_ = nullptr;
    std::optional<joins::Splicer> splicer_;  // the runs at the encoder's rate, counted from start_
    long long next_ = 0;                     // source sample (from start_) of the next resampled sample
    long long written_ = 0;                  // samples encoded
    bool sourceDone_ = false, finished_ = false;
};

}  // namespace orvana::VideoPipeline
