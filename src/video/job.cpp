// Running a file-writing job with periodic progress, cancellation and
// removal of its output when it does not finish.
#include "video/pipeline.h"

#include "model/error.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvana::VideoPipeline {

void JobContext::publish(double fraction) {
    if (std::isnan(fraction)) fraction = 0;
    fraction_.store(std::clamp(fraction, 0.0, 1.0), std::memory_order_relaxed);
}

void run(const Job& job, const std::filesystem::path& output, std::stop_token stop, const Progress& progress) {
    JobContext context(output, stop);
    std::exception_ptr failure;
    {
        // Reports until the job has ended. The wait ends early when the
        // reporter is stopped, so a finished job does not wait out a tick.
        std::jthread reporter([&](std::stop_token done) {
            std::mutex m;
            std::condition_variable_any tick;
            std::unique_lock lock(m);
            while (!done.stop_requested()) {
                if (progress) progress(context.fraction());
                tick.wait_for(lock, done, std::chrono::milliseconds(200), [] { return false; });
            }
        });
        try {
            job(context);
        } catch (...) {
            failure = std::current_exception();
        }
    }  // the reporter stops and is joined here, before any last report

    if (!failure && !stop.stop_requested()) {
        if (progress) progress(1.0);
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    if (stop.stop_requested()) throw Cancelled();
    try {
        std::rethrow_exception(failure);
    } catch (const CaptionError&) {
        throw;
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& e) {
        throw CaptionError::exportFailed(e.what());
    } catch (...) {
        throw CaptionError::exportFailed("unknown reason");
    }
}

}  // namespace orvana::VideoPipeline
