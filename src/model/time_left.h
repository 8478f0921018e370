// How long a job has left, from how fast it has gone so far. The rate is
// the share done since the job's first report over the time since, so an
// estimate settles as the work goes instead of following each report's
// ups and downs, and work done before the first report (what a resumed
// recognition kept) does not count as fast work. Nothing is estimated
// until `minSeconds` of work and `minShare` of the job are behind it: the
// first moments (a model loading, a file opening) would make a wild guess.
#pragma once

#include <optional>

namespace orvana {

class TimeLeft {
public:
    static constexpr double minSeconds = 3;
    static constexpr double minShare = 0.02;

    // A report: `fraction` (0…1) of the job done at `seconds` on any clock
    // that does not go back. The first one is the start.
    void report(double fraction, double seconds);
    // The seconds left at the latest report; nothing yet.
    [[nodiscard]] std::optional<double> secondsLeft() const;

private:
    std::optional<double> startFraction_, startSeconds_;
    double fraction_ = 0, seconds_ = 0;
};

// How a time left is said: whole minutes above 90 seconds (rounded), else
// seconds rounded up to a multiple of 5 (at least 5).
struct LeftLabel {
    bool minutes = false;
    int count = 0;
    friend bool operator==(const LeftLabel&, const LeftLabel&) = default;
};
[[nodiscard]] LeftLabel leftLabel(double seconds);

}  // namespace orvana
