// Pieces the video pipeline's multi-threaded jobs share: 8-bit 4:2:0
// BT.709 frames from pools, an output file context that closes its file,
// and the guard that owns a job's helper threads. Internal to the video
// pipeline.
#pragma once

#include "video/media.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <functional>
#include <memory>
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

struct OutputFormatCloser {
    void operator()(AVFormatContext* c) const {
        if (!c) return;
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputContext = std::unique_ptr<AVFormatContext, OutputFormatCloser>;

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
