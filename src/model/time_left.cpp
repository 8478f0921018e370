/*
 * Works out the time left as the share still to do times the seconds each share has taken since
 * the first report, and rounds it for display.
 */
#include "model/time_left.h"

#include <algorithm>
#include <cmath>

namespace orvana {

void TimeLeft::report(double fraction, double seconds) {
    if (!std::isfinite(fraction) || !std::isfinite(seconds)) return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (!startFraction_) startFraction_ = fraction, startSeconds_ = seconds;
    fraction_ = std::max(fraction, fraction_);
    seconds_ = std::max(seconds, seconds_);
}

std::optional<double> TimeLeft::secondsLeft() const {
    if (!startFraction_) return std::nullopt;
    const double done = fraction_ - *startFraction_, took = seconds_ - *startSeconds_;
    if (took < minSeconds || done < minShare || done <= 0) return std::nullopt;
    // Started at 0.2 and now at 0.5 after 30 seconds: 0.5 * 30 / 0.3 gives 50.
    return (1 - fraction_) * took / done;
}

LeftLabel leftLabel(double seconds) {
    seconds = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0;
    // 91 seconds reads as 2 minutes; 86 gives ceil(17.2) * 5, 90 seconds.
    if (seconds > 90) return {true, static_cast<int>(std::lround(seconds / 60))};
    return {false, std::max(5, static_cast<int>(std::ceil(seconds / 5)) * 5)};
}

}  // namespace orvana
