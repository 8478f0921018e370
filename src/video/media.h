// The edge between our code and the FFmpeg libraries: owning handles with
// their deleters, opening a source file, and turning FFmpeg's error codes
// into exceptions. Everything FFmpeg hands out is owned by a std::unique_ptr
// from here on, so an early return or a throw never leaks a context or a
// frame. Internal to the video pipeline.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace orvana::media {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ResamplerFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;

// A converter of decoded sound to mono in one sample format, at a chosen
// rate or each frame's own, that follows its frames: decoders may change
// their format, rate or layout midway (a new stream section).
class MonoResampler {
public:
    // outRate 0: each frame's own rate.
    MonoResampler(AVSampleFormat outFormat, int outRate);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // Whether `frame` needs a new converter (also when there is none yet):
    // what the present one still holds is then the caller's to drain first.
    [[nodiscard]] bool changes(const AVFrame* frame) const;
    // The converter for `frame`'s format, rate and layout, made anew when
    // they changed.
    SwrContext* fit(const AVFrame* frame);
    // The present converter; null before the first fit().
    [[nodiscard]] SwrContext* get() const { return swr_.get(); }

private:
    AVSampleFormat outFormat_;
    int outRate_;
    Resampler swr_;
    AVChannelLayout layout_{};
    int format_ = -1;
    int rate_ = 0;
};

// FFmpeg's own text for an error code ("Invalid data found when processing
// input"); "the disk is full" for ENOSPC and EDQUOT.
[[nodiscard]] std::string errorText(int error);

// Throws std::runtime_error with FFmpeg's text for a negative result.
inline int check(int result) {
    if (result < 0) throw std::runtime_error(errorText(result));
    return result;
}

[[nodiscard]] Packet makePacket();
[[nodiscard]] Frame makeFrame();

// An opened source file. A stop request on the token makes blocking reads
// inside FFmpeg give up (AVERROR_EXIT) instead of finishing their work, so a
// cancelled job ends promptly even in the middle of a long read. The token
// lives beside the context because FFmpeg keeps a pointer to it.
class Input {
public:
    // Opens a local file and reads its header. Only the "file" protocol is
    // allowed, so a path is always read as a path, never as a URL or one of
    // FFmpeg's special protocols. Throws CaptionError::notAVideo when FFmpeg
    // recognises no media format in it (garbage, empty, truncated before its
    // index), std::runtime_error with FFmpeg's message otherwise (missing
    // file, no permission, a folder), Cancelled when stopped.
    //
    // `forProbe` opens for reading facts only, not media: QuickTime edit
    // lists are then left unapplied, which changes no fact a probe reports
    // (the length comes from the movie header) and saves rebuilding the
    // sample index of a long MP4.
    Input(const std::filesystem::path& file, std::stop_token stop, bool forProbe = false);

    // Reads packets to learn what the header does not say (picture size of
    // headerless formats, streams that appear late). Skipped when the header
    // already tells the size of the first video stream, its frame rate and
    // the duration, which keeps probing of indexed files (MP4, MOV, MKV) from
    // reading or decoding any media data.
    void completeStreamInfo(bool needVideo);

    [[nodiscard]] AVFormatContext* get() const { return ctx_.get(); }
    [[nodiscard]] AVFormatContext* operator->() const { return ctx_.get(); }
    [[nodiscard]] bool stopRequested() const { return token_->stop_requested(); }

    // The index of the first video stream that is moving pictures (cover art
    // and other attached pictures do not count), or -1.
    [[nodiscard]] int firstVideoStream() const;
    // The index of the first audio stream, or -1.
    [[nodiscard]] int firstAudioStream() const;

    // Only stream `index` is needed: the demuxer may skip the others' data.
    void readOnly(int index);

private:
    std::unique_ptr<std::stop_token> token_;
    std::unique_ptr<AVFormatContext, FormatCloser> ctx_;
};

// An opened decoder for one stream of an input.
[[nodiscard]] CodecContext openDecoder(const AVStream* stream, int threads = 0);

// The decoded frames of stream `index`, one at a time, for a reader that
// waits between frames or jumps about (a player). A damaged packet or
// picture is skipped, as players do; other read and decode failures throw.
// `in` and `decoder` must outlive it; one thread at a time.
class StreamDecoder {
public:
    StreamDecoder(Input& in, int index, AVCodecContext* decoder);
    // The next frame, owned by the caller; null once the stream ended (the
    // decoder is then drained) or the input's stop token fired.
    [[nodiscard]] Frame next();
    // Forgets what the decoder holds, after the input was moved elsewhere.
    void restart();

    // Frames whose packets are stamped (presentation time, in the stream's
    // time base) before `pts` will not be shown: the decoder may leave out
    // those that no other frame refers to, which saves their decoding.
    // Packets without a timestamp are always decoded. AV_NOPTS_VALUE (the
    // start) turns it off.
    void discardBefore(int64_t pts) { discardBefore_ = pts; }
    // The latest presentation time of a packet sent since the last restart
    // under discardBefore (its frame may be missing from what next()
    // returns), or AV_NOPTS_VALUE.
    [[nodiscard]] int64_t discardedUpTo() const { return discardedUpTo_; }

private:
    Input& in_;
    int index_;
    AVCodecContext* decoder_;
    Packet packet_;
    bool draining_ = false;
    int64_t discardBefore_ = AV_NOPTS_VALUE;
    int64_t discardedUpTo_ = AV_NOPTS_VALUE;
};

// Source time: seconds from the container's start, the clock every source
// time in the pipeline uses (a file whose first packet is stamped 1.4 s
// still shows its first picture at 0).
[[nodiscard]] double origin(const AVFormatContext* ic);

// How the stamps of a file of pictures give source time. A source's own
// count from its container's start (origin() above). The preview copy's
// stamps are the source's times already: the copy holds the pictures only,
// so its container starts where they start, which is not the source's
// start when the sound begins first (a phone's recording whose first
// picture comes 0.4 s after its sound).
enum class Clock { container, sourceTimes };
// The origin of a file read by `clock`: origin(ic), or 0.
[[nodiscard]] double origin(const AVFormatContext* ic, Clock clock);
// A decoded frame's source time, or NaN when it carries no timestamp.
[[nodiscard]] double frameTime(const AVFrame* f, const AVStream* s, double origin);
// Places the reader at the last key frame of `stream` at or before
// `seconds` (source time; the stream's start for 0 or less), for decoding
// forward from there; a reader that already decoded flushes its decoder.
// A failed seek leaves the reader where it was, which only costs reading
// time for a reader that then decodes forward to where it wanted to be.
void seekTo(AVFormatContext* ic, int stream, double seconds);
// The same in a file whose source time 0 is at stamp `origin` seconds.
void seekTo(AVFormatContext* ic, int stream, double seconds, double origin);

// The pictures of a source (or of its preview copy, read by its clock):
// its first video stream with a decoder, the reader placed at the last key
// frame before `from` (source seconds). Throws what Input throws, and
// CaptionError::notAVideo when the file has no video stream or no decoder
// for it.
struct PictureReader {
    Input in;
    int index = -1;
    CodecContext decoder;
    double origin = 0;  // the stamp, in seconds, of source time 0

    PictureReader(const std::filesystem::path& source, std::stop_token stop, double from,
                  Clock clock = Clock::container);
};

// Sends every packet of stream `index` to its decoder and hands each decoded
// frame to `take` until it returns false, the file ends (the decoder is then
// drained) or the input's stop token fires. Skips and throws as
// StreamDecoder does.
void decodeStream(Input& in, int index, AVCodecContext* decoder, const std::function<bool(Frame)>& take);

}  // namespace orvana::media
