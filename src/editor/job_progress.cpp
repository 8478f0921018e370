/*
 * Turns a job's reports into one status line. report() keeps the latest text and share and feeds
 * the share to the time estimate with the seconds since the stage began; line() puts them together
 * through progressLine() when asked, so nothing is formatted in between.
 */
#include "editor/job_progress.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace orvana {

QString progressLine(const QString& text, std::optional<double> fraction, std::optional<double> secondsLeft) {
    if (!fraction) return text;
    // Truncated, so 0.999 reads 99 %, not a premature 100 %.
    const double f = std::isfinite(*fraction) ? std::clamp(*fraction, 0.0, 1.0) : 0.0;
    const int percent = static_cast<int>(std::floor(f * 100));
    // A finished share drops the time left even when one is given.
    if (!secondsLeft || f >= 1)
        return QCoreApplication::translate("JobProgress", "%1 %2 %").arg(text).arg(percent);
    const LeftLabel left = leftLabel(*secondsLeft);
    // translate() fills in %n itself and picks the plural form by it; %1 and %2 stay for arg()
    // below.
    const QString line = left.minutes
                             ? QCoreApplication::translate("JobProgress", "%1 %2 % — about %n min left", nullptr, left.count)
                             : QCoreApplication::translate("JobProgress", "%1 %2 % — about %n s left", nullptr, left.count);
    return line.arg(text).arg(percent);
}

void JobProgress::report(const QString& text, std::optional<double> fraction) {
    if (!on_ || text != text_) {
        on_ = true;
        text_ = text;
        left_ = TimeLeft();
        clock_.start();
    }
    fraction_ = fraction;
    // A report without a share leaves the estimate as it was, and hides it until a share comes
    // again.
    if (fraction) left_.report(*fraction, double(clock_.nsecsElapsed()) / 1e9);
}

void JobProgress::clear() {
    on_ = false;
    text_.clear();
    fraction_.reset();
    left_ = TimeLeft();
}

std::optional<double> JobProgress::secondsLeft() const { return fraction_ ? left_.secondsLeft() : std::nullopt; }

QString JobProgress::line() const { return on_ ? progressLine(text_, fraction_, secondsLeft()) : QString(); }

}  // namespace orvana
