// The video pipeline looks at source videos and turns them into files:
// probing a source (length, picture size, display rotation, frame rate,
// sound), clamping a trim range to it, writing its sound as a WAV file for
// speech recognition, and running long file-writing jobs with progress,
// cancellation and clean-up. It keeps no state between calls; every
// operation may run on any thread, and several may run at once.
#pragma once

#include "model/geometry.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>

namespace orvana::VideoPipeline {

// The facts about one source video.
struct SourceInfo {
    double duration = 0;        // seconds of the whole file, finite and > 0
    Size naturalSize;           // stored picture size of the first video stream, before rotation
    AffineTransform transform;  // how stored pictures are turned to be shown upright
    double fps = 0;             // nominal frames per second; 0 when the file does not say
    bool hasAudio = false;      // the file has at least one audio stream
    friend bool operator==(const SourceInfo&, const SourceInfo&) = default;
};

// A source ready for playing or exporting: the file, its facts, and the
// stretch of it to use (source seconds, start < end, inside the video).
// Time 0 of the prepared video is source time `start`.
struct PreparedVideo {
    std::filesystem::path source;
    SourceInfo info;
    double start = 0;
    double end = 0;
    friend bool operator==(const PreparedVideo&, const PreparedVideo&) = default;
};

// Probes a video file. Reads the file's header (and, for formats without
// an index, a few seconds of packets), never the whole file.
// Throws CaptionError::notAVideo when the file holds no moving pictures (no
// video stream, a still picture, an unknown or non-positive length, an empty
// picture size, or data FFmpeg does not recognise), std::runtime_error with
// FFmpeg's message when the file cannot be read (missing, no permission, a
// folder).
[[nodiscard]] SourceInfo info(const std::filesystem::path& video);

// Probes the video and clamps the trim range to it: the start lies inside
// the video (at least 0.05 s before its end, where the video is that long)
// and the stretch lasts at least 0.05 s where the video allows.
// Throws what info() throws.
[[nodiscard]] PreparedVideo prepare(const std::filesystem::path& video, double trimStart, double trimEnd);

// The whole frames per second used for rendering: the nominal rate rounded
// (halves away from zero) and held to 15…60; 30 when the rate is unknown
// (not finite, or 1 or less).
[[nodiscard]] std::int32_t frameRate(const SourceInfo& info);

// Decodes the first audio stream of the whole file and writes it as a
// 16 kHz mono 16-bit PCM WAV file into the system's temporary folder, named
// "orv-audio-<UUID>.wav". Returns its path; the caller deletes it.
// Throws CaptionError::noAudio when the file has no audio stream (or none
// that can be decoded), the errors of info() when the file cannot be opened,
// CaptionError::exportFailed when decoding or writing fails, Cancelled when
// stopped. On every throw no file is left behind.
[[nodiscard]] std::filesystem::path extractAudio(const std::filesystem::path& video, std::stop_token stop = {});

// A stretch of a video's sound in a file of its own.
struct SoundExcerpt {
    std::filesystem::path wav;  // 16 kHz mono 16-bit PCM, in the temporary folder; the caller deletes it
    double start = 0;           // the video time (seconds) of its first sample
};

// The same for the sound from `from` to `to` seconds of the video only,
// read from the packet before `from` on, in whole decoded frames: the
// file starts at or a little before `from` and ends at or a little after
// `to` (or at the end of the sound). A stretch past the end gives an empty
// file that starts at `from`. Throws what extractAudio throws.
[[nodiscard]] SoundExcerpt extractAudio(const std::filesystem::path& video, double from, double to,
                                        std::stop_token stop = {});

// ---------------------------------------------------------------------------
// Jobs: long work that writes one output file.
//
// run() drives a job on the calling thread and reports its progress from a
// second thread it owns. The job publishes how far it is with
// JobContext::publish (from any of its threads; the last value published
// wins) and checks JobContext::stopRequested often enough to end within a
// few hundred milliseconds of a stop request.
//
// While the job runs, `progress` is called every 0.2 s, from run's reporter
// thread, with the fraction last published (0 before the first); on success
// the reporter has ended and `progress(1.0)` is called one last time from
// the calling thread, so 1.0 is always the last report. `progress` may be
// empty; it must not throw.
//
// Outcomes:
// - the job returns and no stop was requested: success.
// - a stop was requested (whatever the job did): the output file is
//   removed and Cancelled is thrown.
// - the job throws CaptionError or Cancelled: the output file is removed and
//   the same error is thrown again.
// - the job throws anything else: the output file is removed and
//   CaptionError::exportFailed is thrown, carrying the failure's own message
//   (FFmpeg's or the system's).
// Removing the output never raises an error of its own.
// ---------------------------------------------------------------------------

// What a running job sees. Shared by all of the job's threads.
class JobContext {
public:
    JobContext(std::filesystem::path output, std::stop_token stop)
        : output_(std::move(output)), stop_(std::move(stop)) {}
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    // Where the job writes. run() removes this file when the job fails or
    // is cancelled.
    [[nodiscard]] const std::filesystem::path& output() const { return output_; }
    // The caller's stop request; pass it down to helper threads.
    [[nodiscard]] const std::stop_token& stopToken() const { return stop_; }
    [[nodiscard]] bool stopRequested() const { return stop_.stop_requested(); }
    // Records how much of the job is done, 0…1 (clamped; NaN counts as 0).
    // Any thread.
    void publish(double fraction);
    [[nodiscard]] double fraction() const { return fraction_.load(std::memory_order_relaxed); }

private:
    std::filesystem::path output_;
    std::stop_token stop_;
    std::atomic<double> fraction_{0};
};

using Job = std::function<void(JobContext&)>;
using Progress = std::function<void(double)>;

// Runs `job` writing `output`, as described above.
void run(const Job& job, const std::filesystem::path& output, std::stop_token stop, const Progress& progress);

}  // namespace orvana::VideoPipeline
