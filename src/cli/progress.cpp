/*
 * Shows a job's progress as one redrawn line on a terminal, or as separate lines at each new tenth
 * when the output goes elsewhere. report() and finish() share their state under a mutex, so they
 * may be called from different threads. finish() ends a drawn line and does nothing if none is
 * open, which lets the destructor repeat it.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace orvana::cli {

std::string timeLeftText(std::optional<double> seconds) {
    if (!seconds) return {};
    const LeftLabel l = leftLabel(*seconds);
    return " — about " + std::to_string(l.count) + (l.minutes ? " min left" : " s left");
}

ProgressReporter::ProgressReporter(std::FILE* out) : out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

ProgressReporter::~ProgressReporter() { finish(); }

void ProgressReporter::report(const std::string& text, std::optional<double> fraction) {
    std::lock_guard lock(mutex_);
    const bool newText = text != text_;
    text_ = text;
    // -1 stands for no usable fraction, NaN included; 1.2 becomes 1.
    const double f = fraction && std::isfinite(*fraction) ? std::clamp(*fraction, 0.0, 1.0) : -1;
    const auto now = std::chrono::steady_clock::now();
    // A new text begins a new stage, so the estimate and its clock start again.
    if (newText) left_ = TimeLeft(), stageBegan_ = now;
    if (f >= 0) left_.report(f, std::chrono::duration<double>(now - stageBegan_).count());
    const std::string left = f >= 0 && f < 1 ? timeLeftText(left_.secondsLeft()) : std::string();
    if (!terminal_) {
        const int tenth = f < 0 ? -1 : static_cast<int>(f * 10);
        // At 0.37 the tenth is 3, so the next line comes at 0.4.
        if (!newText && tenth <= tenth_) return;
        tenth_ = tenth;
        if (f < 0) std::fprintf(out_, "%s\n", text.c_str());
        else std::fprintf(out_, "%s %d%%%s\n", text.c_str(), static_cast<int>(f * 100), left.c_str());
        std::fflush(out_);
        return;
    }
    // Redrawing more often than the eye can follow only costs time.
    if (!newText && f < 1 && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    // Returns to the line's start and erases it, so a shorter text leaves no remains.
    std::string line = "\r\033[2K" + text;
    if (f >= 0) {
        constexpr int width = 30;
        // Rounds down: 0.55 fills 16 of 30.
        const int filled = static_cast<int>(f * width);
        line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(width - filled), '.') + "] " +
                std::to_string(static_cast<int>(f * 100)) + "%" + left;
    }
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressReporter::finish() {
    std::lock_guard lock(mutex_);
    if (drawn_) {
        std::fputs("\n", out_);
        std::fflush(out_);
        drawn_ = false;
    }
}

}  // namespace orvana::cli
