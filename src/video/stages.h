// Pieces the video pipeline's multi-threaded jobs share: 8-bit 4:2:0
// BT.709 frames from pools, an output file context that closes its file,
// the encoder's packets written out, the stop and first failure that every
// stage shares, and the guard that owns a job's helper threads. Internal to
// the video pipeline.
#pragma once

#include "video/media.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace orvana::VideoPipeline {

// Frames for the encoder, their planes taken from pools so that the same
// few buffers go round instead of fresh pages being mapped for every frame
// (the encoder copies each picture in, so a frame's buffers come back as
// soon as it has been sent).
class YuvFrames {
public:
    YuvFrames(int width, int height) : width_(width), height_(height) {
        for (int i = 0; i < 3; ++i) {
            const int w = i == 0 ? width : (width + 1) / 2;
            const int h = i == 0 ? height : (height + 1) / 2;
            linesize_[i] = FFALIGN(w, 64);
            pools_[i] = av_buffer_pool_init(static_cast<std::size_t>(linesize_[i]) * h + 64, nullptr);
            if (!pools_[i]) throw std::bad_alloc();
        }
    }
    YuvFrames(const YuvFrames&) = delete;
    YuvFrames& operator=(const YuvFrames&) = delete;
    ~YuvFrames() {
        for (AVBufferPool*& pool : pools_) av_buffer_pool_uninit(&pool);  // frees once the last buffer returns
    }

    media::Frame make() const {
        media::Frame frame = media::makeFrame();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width_;
        frame->height = height_;
        frame->color_range = AVCOL_RANGE_MPEG;
        frame->colorspace = AVCOL_SPC_BT709;
        frame->color_primaries = AVCOL_PRI_BT709;
        frame->color_trc = AVCOL_TRC_BT709;
        for (int i = 0; i < 3; ++i) {
            frame->buf[i] = av_buffer_pool_get(pools_[i]);
            if (!frame->buf[i]) throw std::bad_alloc();
            frame->data[i] = frame->buf[i]->data;
            frame->linesize[i] = linesize_[i];
        }
        return frame;
    }

private:
    int width_, height_;
    AVBufferPool* pools_[3] = {};
    int linesize_[3] = {};
};

// Sets an encoder up for the frames YuvFrames makes (8-bit 4:2:0,
// limited-range BT.709, square pixels) in an MPEG-4 file, on as many
// threads as suit the machine.
inline void encodeYuv420Bt709(AVCodecContext* ctx) {
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->sample_aspect_ratio = {1, 1};
    ctx->color_range = AVCOL_RANGE_MPEG;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    ctx->colorspace = AVCOL_SPC_BT709;
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // MPEG-4 keeps parameter sets in the header
    ctx->thread_count = 0;
}

struct OutputFormatCloser {
    void operator()(AVFormatContext* c) const {
        if (!c) return;
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputContext = std::unique_ptr<AVFormatContext, OutputFormatCloser>;

// Writes every packet the encoder has ready into `stream` of `out`.
// `before`, if given, first sees each packet's decoding time in seconds
// (to write other streams up to it).
inline void writeEncoded(AVCodecContext* encoder, AVFormatContext* out, AVStream* stream,
                         const std::function<void(double seconds)>& before = {}) {
    media::Packet p = media::makePacket();
    for (;;) {
        const int r = avcodec_receive_packet(encoder, p.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
        media::check(r);
        if (before) before(static_cast<double>(p->dts) * av_q2d(encoder->time_base));
        p->stream_index = stream->index;
        av_packet_rescale_ts(p.get(), encoder->time_base, stream->time_base);
        media::check(av_interleaved_write_frame(out, p.get()));
    }
}

// What stops every stage of a job: the caller's stop of the job, or the
// first failure of any stage, which is kept to be thrown again on the
// job's own thread. Any thread may call any member.
class Halt {
public:
    explicit Halt(const std::stop_token& job) : forward_(job, Stopper{&source_}) {}
    Halt(const Halt&) = delete;
    Halt& operator=(const Halt&) = delete;

    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }
    [[nodiscard]] bool requested() const { return source_.stop_requested(); }
    void request() { source_.request_stop(); }
    // Keeps `failure` unless one came first, and stops every stage.
    void fail(std::exception_ptr failure) {
        {
            std::lock_guard lock(m_);
            if (!failure_) failure_ = std::move(failure);
        }
        source_.request_stop();
    }
    // Throws the first failure, if any.
    void rethrow() {
        std::lock_guard lock(m_);
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    struct Stopper {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };
    std::stop_source source_;
    std::stop_callback<Stopper> forward_;  // after source_, which it stops
    std::mutex m_;
    std::exception_ptr failure_;
};

// The pipeline's helper threads, owned by one guard that is made before the
// first of them starts. Its wake-up closes the queues they wait on and
// stops them; finish() (and the destructor, on every way out, a throw
// included) wakes them and joins them, so none is left blocked on a queue
// that nobody will touch again. The threads report their own failures;
// they must not throw.
class Stages {
public:
    explicit Stages(std::function<void()> wake) : wake_(std::move(wake)) { threads_.reserve(2); }
    Stages(const Stages&) = delete;
    Stages& operator=(const Stages&) = delete;
    ~Stages() { finish(); }

    template <class F>
    void start(F work) {
        threads_.emplace_back(std::move(work));
    }

    void finish() noexcept {
        wake_();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    std::function<void()> wake_;
    std::vector<std::thread> threads_;
};

}  // namespace orvana::VideoPipeline
