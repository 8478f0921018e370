// Pieces the video pipeline's multi-threaded jobs share: an output file
// context that closes its file, and the guard that owns a job's helper
// threads. Internal to the video pipeline.
#pragma once

#include "video/media.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orvana::VideoPipeline {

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
