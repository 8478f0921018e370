// A long job's progress as the window says it, the same for every job
// (recognition, the preview copy, the speaker search, the export):
// "Listening… 40 % — about 12 min left". The time left (model/time_left.h)
// is measured over the work done since the job's first report, and shown
// only once it has settled.
//
// Threading: the main thread, like the parts that report to it.
#pragma once

#include "model/time_left.h"

#include <QElapsedTimer>
#include <QString>

#include <optional>

namespace orvana {

// The line for a job's own text ("Listening…"), the share done (none: the
// text alone) and the seconds left (none: the percentage without them).
[[nodiscard]] QString progressLine(const QString& text, std::optional<double> fraction,
                                   std::optional<double> secondsLeft);

// A job's reports as they come, with their time left: a new text begins a
// new estimate (the job moved on to another stage).
class JobProgress {
public:
    void report(const QString& text, std::optional<double> fraction);
    // No job: line() is empty.
    void clear();
    [[nodiscard]] QString line() const;
    [[nodiscard]] std::optional<double> secondsLeft() const;

private:
    bool on_ = false;
    QString text_;
    std::optional<double> fraction_;
    TimeLeft left_;
    QElapsedTimer clock_;  // since the stage's first report
};

}  // namespace orvana
