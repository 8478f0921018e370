// Progress of a long command on standard error. On a terminal it is one
// line redrawn in place: the status text, a bar, a percentage and, once it
// has settled, the time left (model/time_left.h, said as the window says
// it: "about 12 min left"). Anywhere else (a log file, a pipe) redrawing
// would only leave clutter, so each new status text gets a line of its
// own, and so does every further tenth of progress.
#pragma once

#include "model/time_left.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace orvana::cli {

// " — about 12 min left" (minutes above 90 s, seconds below), or nothing
// while the time left is unknown: the window's words (editor/job_progress.h).
[[nodiscard]] std::string timeLeftText(std::optional<double> seconds);

class ProgressReporter {
public:
    explicit ProgressReporter(std::FILE* out = stderr);
    // Ends a bar left on screen.
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // Reports a status text and an optional fraction from 0 to 1. Any
    // thread; reports are drawn one at a time.
    void report(const std::string& text, std::optional<double> fraction);
    // Ends the bar line so that later output starts on a line of its own.
    void finish();

private:
    std::FILE* out_;
    const bool terminal_;
    std::mutex mutex_;  // guards everything below
    std::string text_;
    TimeLeft left_;  // of the current text's stage
    std::chrono::steady_clock::time_point stageBegan_{};
    int tenth_ = -1;    // plain lines: the last tenth written
    bool drawn_ = false;  // terminal: a bar is on screen
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace orvana::cli
