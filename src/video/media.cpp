/*
 * Opens local media files through FFmpeg and turns their packets into decoded frames placed in
 * source time, and keeps a mono converter matched to incoming sound. The usual path is Input, then
 * completeStreamInfo, the choice of a stream, openDecoder, and StreamDecoder::next, which pulls
 * packets as the decoder asks for them. A stop request reaches blocking FFmpeg calls through a
 * callback on the token that Input holds; opening and probing then throw Cancelled, while reading
 * frames just ends with null. After a seekTo on a reader that has already decoded,
 * StreamDecoder::restart must follow before the next frame is taken.
 */
#include "video/media.h"

#include "model/error.h"

extern "C" {
#include <cerrno>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>

namespace orvana::media {

namespace {

// FFmpeg writes warnings about damaged input to the terminal. The
// application reports failures itself and logs nothing, so FFmpeg's chatter
// is turned off once for the process.
void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg polls this during blocking work and gives up when it returns non-zero. `opaque` is the
// heap token of an Input, whose address stays the same even if the Input is moved.
int interrupted(void* opaque) { return static_cast<const std::stop_token*>(opaque)->stop_requested() ? 1 : 0; }

// "png_pipe" matches by its last five letters. The length test comes first because a name shorter
// than five would make the substr offset wrap round.
bool isStillImageFormat(std::string_view name) {
    // FFmpeg opens a single picture as a one-frame video through its image
    // demuxers ("image2", "image2pipe", and one "<codec>_pipe" per picture
    // format). A still picture is not a video one can caption.
    return name == "image2" || name == "image2pipe" ||
           (name.size() > 5 && name.substr(name.size() - 5) == "_pipe");
}

// Either rate will do: FFmpeg leaves a rate it does not know with a zero numerator or denominator,
// so both parts must be positive.
bool hasFrameRate(const AVStream* s) {
    return (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0) ||
           (s->r_frame_rate.num > 0 && s->r_frame_rate.den > 0);
}

}  // namespace

std::string errorText(int error) {
    // Said as the rest of the application says it (a save, a recognition's
    // journal), not as "No space left on device".
    if (error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT)) return "the disk is full";
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    // A negative result means FFmpeg has no text for the code, so the bare number is shown
    // instead.
    if (av_strerror(error, buf, sizeof buf) < 0) return "error " + std::to_string(error);
    return buf;
}

Packet makePacket() {
    Packet p(av_packet_alloc());
    if (!p) throw std::bad_alloc();
    return p;
}

Frame makeFrame() {
    Frame f(av_frame_alloc());
    if (!f) throw std::bad_alloc();
    return f;
}

Input::Input(const std::filesystem::path& file, std::stop_token stop, bool forProbe)
    : token_(std::make_unique<std::stop_token>(std::move(stop))) {
    silenceLibraryLog();
    // The context is made before opening so that the interrupt callback is already in place while
    // the header is read.
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    raw->interrupt_callback = {interrupted, token_.get()};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    if (forProbe) av_dict_set(&options, "ignore_editlist", "1", 0);
    // An absolute path starts with '/', which FFmpeg never reads as a
    // protocol prefix; "file:" makes that explicit for any name.
    std::string url = "file:" + std::filesystem::absolute(file).string();
    int r = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the opening worked.
    av_dict_free(&options);
    if (r < 0) {  // avformat_open_input has freed the context
        // Asked before the error code is looked at, since an interrupted opening also comes back
        // as a failure and would be reported as one.
        if (token_->stop_requested()) throw Cancelled();
        if (r == AVERROR_INVALIDDATA || r == AVERROR_EOF) throw CaptionError::notAVideo();
        throw std::runtime_error(errorText(r));
    }
    // Ownership starts here and not earlier: on failure FFmpeg has already freed the context, and
    // a second owner would free it twice.
    ctx_.reset(raw);
    if (isStillImageFormat(ctx_->iformat->name)) throw CaptionError::notAVideo();
}

void Input::completeStreamInfo(bool needVideo) {
    // AVFMTCTX_NOHEADER means streams may still turn up while packets are read, so the present
    // list cannot be relied on.
    bool complete = ctx_->nb_streams > 0 && !(ctx_->ctx_flags & AVFMTCTX_NOHEADER);
    if (complete && needVideo) {
        int v = firstVideoStream();
        if (v < 0) {
            complete = false;
        } else {
            const AVStream* s = ctx_->streams[v];
            complete = s->codecpar->width > 0 && s->codecpar->height > 0 && hasFrameRate(s) &&
                       (ctx_->duration != AV_NOPTS_VALUE || s->duration != AV_NOPTS_VALUE);
        }
    }
    // Without the need for video, a sound stream with a known rate and channel count is enough. A
    // file with no sound stream yet goes on to the packet search.
    if (complete && !needVideo) {
        int a = firstAudioStream();
        complete = a >= 0 && ctx_->streams[a]->codecpar->sample_rate > 0 &&
                   ctx_->streams[a]->codecpar->ch_layout.nb_channels > 0;
    }
    if (complete) return;
    int r = avformat_find_stream_info(ctx_.get(), nullptr);
    // Comes before the result is judged, so a stopped search ends as Cancelled whatever FFmpeg
    // returned.
    if (token_->stop_requested()) throw Cancelled();
    if (r < 0) {
        if (r == AVERROR_INVALIDDATA || r == AVERROR_EOF) throw CaptionError::notAVideo();
        throw std::runtime_error(errorText(r));
    }
}

int Input::firstVideoStream() const {
    for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
        const AVStream* s = ctx_->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

int Input::firstAudioStream() const {
    for (unsigned i = 0; i < ctx_->nb_streams; ++i)
        if (ctx_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
    return -1;
}

void Input::readOnly(int index) {
    for (unsigned i = 0; i < ctx_->nb_streams; ++i)
        if (static_cast<int>(i) != index) ctx_->streams[i]->discard = AVDISCARD_ALL;
}

StreamDecoder::StreamDecoder(Input& in, int index, AVCodecContext* decoder)
    : in_(in), index_(index), decoder_(decoder), packet_(makePacket()) {}

Frame StreamDecoder::next() {
    // Every frame the decoder has ready is taken before the next packet is
    // sent, so sending never meets a full decoder.
    while (!in_.stopRequested()) {
        // A new frame each round, because the one returned belongs to the caller and cannot be
        // reused.
        Frame frame = makeFrame();
        int r = avcodec_receive_frame(decoder_, frame.get());
        if (r >= 0) return frame;
        if (r == AVERROR_INVALIDDATA) continue;
        // Once draining, a decoder asking for more input counts as ended too, as there is nothing
        // left to send.
        if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && draining_)) return nullptr;
        if (r != AVERROR(EAGAIN)) check(r);
        r = av_read_frame(in_.get(), packet_.get());
        if (r == AVERROR_EOF) {
            // The null packet tells the decoder that no more will come. The next rounds then
            // collect the frames it was still holding back.
            avcodec_send_packet(decoder_, nullptr);
            draining_ = true;
            continue;
        }
        // A stop makes the read fail; that is a quiet end here, where check() would throw it as an
        // error.
        if (r < 0 && in_.stopRequested()) return nullptr;
        check(r);
        if (packet_->stream_index == index_) {
            // Decided by presentation time: with B-frames, a packet decoded
            // early may still be shown late. The setting travels with the
            // packet, to whichever of the decoder's threads takes it.
            const int64_t pts = packet_->pts;
            const bool discard = discardBefore_ != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts < discardBefore_;
            decoder_->skip_frame = discard ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            // Packets come in decoding order, so the stamps can go back: after 0, 9000, 3000 the
            // value stays 9000.
            if (discard) discardedUpTo_ = discardedUpTo_ == AV_NOPTS_VALUE ? pts : std::max(discardedUpTo_, pts);
            r = avcodec_send_packet(decoder_, packet_.get());
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) check(r);
        }
        // Also done for packets of other streams, since the same packet is filled again by the
        // next read.
        av_packet_unref(packet_.get());
    }
    return nullptr;
}

// Flushing also lets a drained decoder accept packets again, so draining_ is cleared with it. The
// discardBefore limit stays in force.
void StreamDecoder::restart() {
    avcodec_flush_buffers(decoder_);
    draining_ = false;
    discardedUpTo_ = AV_NOPTS_VALUE;
}

void decodeStream(Input& in, int index, AVCodecContext* decoder, const std::function<bool(Frame)>& take) {
    StreamDecoder frames(in, index, decoder);
    while (Frame frame = frames.next())
        if (!take(std::move(frame))) return;
}

double origin(const AVFormatContext* ic) {
    // start_time counts microseconds: 1400000 gives 1.4.
    return ic->start_time != AV_NOPTS_VALUE ? static_cast<double>(ic->start_time) / AV_TIME_BASE : 0;
}

double frameTime(const AVFrame* f, const AVStream* s, double origin) {
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return std::nan("");
    // With a time base of 1/90000 and an origin of 1.4, stamp 216000 is 2.4 - 1.4 = 1 second.
    return static_cast<double>(ts) * av_q2d(s->time_base) - origin;
}

double origin(const AVFormatContext* ic, Clock clock) { return clock == Clock::container ? origin(ic) : 0; }

void seekTo(AVFormatContext* ic, int stream, double seconds) { seekTo(ic, stream, seconds, origin(ic)); }

void seekTo(AVFormatContext* ic, int stream, double seconds, double origin) {
    const AVStream* s = ic->streams[stream];
    // Rounded down so the target is not past the wanted moment: 2.05 s at a time base of 1/30 with
    // origin 0 is 61.5, so 61.
    auto ts = static_cast<int64_t>(std::floor((std::max(seconds, 0.0) + origin) / av_q2d(s->time_base)));
    // A stream can begin before the origin. With origin 0 and a first stamp of -512, the target
    // moves from 0 to -512, so its first pictures are not passed over.
    if (seconds <= 0 && s->start_time != AV_NOPTS_VALUE) ts = std::min(ts, s->start_time);
    av_seek_frame(ic, stream, ts, AVSEEK_FLAG_BACKWARD);
}

PictureReader::PictureReader(const std::filesystem::path& source, std::stop_token stop, double from, Clock clock)
    : in(source, std::move(stop)) {
    // Must precede the choice of stream: a file without a full header may list its video stream
    // only after this.
    in.completeStreamInfo(true);
    index = in.firstVideoStream();
    if (index < 0) throw CaptionError::notAVideo();
    in.readOnly(index);
    decoder = openDecoder(in->streams[index]);
    if (!decoder) throw CaptionError::notAVideo();
    origin = media::origin(in.get(), clock);
    seekTo(in.get(), index, from, origin);
}

CodecContext openDecoder(const AVStream* stream, int threads) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecContext ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw std::bad_alloc();
    check(avcodec_parameters_to_context(ctx.get(), stream->codecpar));
    // Tells the decoder the unit of the packets' stamps, which are in the stream's time base.
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    check(avcodec_open2(ctx.get(), codec, nullptr));
    return ctx;
}

namespace {

// The frame's channel layout; one of unspecified order counts as the
// default layout of its channel count. The caller uninits it.
AVChannelLayout layoutOf(const AVFrame* frame) {
    // fit() stores layouts in this form and changes() compares in it, so two channels of
    // unspecified order followed by declared stereo do not cause a new converter.
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else
        check(av_channel_layout_copy(&layout, &frame->ch_layout));
    return layout;
}

}  // namespace

MonoResampler::MonoResampler(AVSampleFormat outFormat, int outRate) : outFormat_(outFormat), outRate_(outRate) {}

// A layout with a custom channel order owns memory of its own.
MonoResampler::~MonoResampler() { av_channel_layout_uninit(&layout_); }

bool MonoResampler::changes(const AVFrame* frame) const {
    if (!swr_ || frame->format != format_ || frame->sample_rate != rate_) return true;
    AVChannelLayout layout = layoutOf(frame);
    const bool other = av_channel_layout_compare(&layout, &layout_) != 0;
    av_channel_layout_uninit(&layout);
    return other;
}

SwrContext* MonoResampler::fit(const AVFrame* frame) {
    if (!changes(frame)) return swr_.get();
    AVChannelLayout layout = layoutOf(frame);
    av_channel_layout_uninit(&layout_);
    // The plain copy takes over whatever the local layout owns, so that one is not uninited here.
    layout_ = layout;
    format_ = frame->format;
    rate_ = frame->sample_rate;
    SwrContext* raw = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Dropped before the new one is made: if that allocation fails, no converter for the old
    // format remains and the next fit() tries again.
    swr_.reset();
    check(swr_alloc_set_opts2(&raw, &mono, outFormat_, outRate_ > 0 ? outRate_ : rate_, &layout_,
                              static_cast<AVSampleFormat>(format_), rate_, 0, nullptr));
    swr_.reset(raw);
    check(swr_init(swr_.get()));
    return swr_.get();
}

}  // namespace orvana::media
