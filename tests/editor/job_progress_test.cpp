/*
 * Checks the wording of a job's progress line, first as progressLine builds it from a given share
 * and time left, then as JobProgress holds it from report to report until clear() empties it.
 */
#include "editor/job_progress.h"

#include <gtest/gtest.h>

namespace orvana {
namespace {

TEST(JobProgress, TheLineSaysTheShareDoneAndOnceItIsKnownTheTimeLeft) {
    struct Case {
        std::optional<double> fraction, left;
        const char* line;
    };
    // The share is cut, not rounded, so 0.999 reads 99 %. Seconds show in fives and no lower than
    // 5 (44 gives 45, 1 gives 5); 90 is still seconds, 91 already minutes.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Listening…"},
        {0.4, std::nullopt, "Listening… 40 %"},
        {0.4, 720, "Listening… 40 % — about 12 min left"},
        {0.4, 91, "Listening… 40 % — about 2 min left"},
        {0.4, 90, "Listening… 40 % — about 90 s left"},
        {0.4, 44, "Listening… 40 % — about 45 s left"},
        {0.999, 1, "Listening… 99 % — about 5 s left"},
        {1.0, 0, "Listening… 100 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progressLine(QStringLiteral("Listening…"), c.fraction, c.left).toStdString(), c.line) << c.line;

    // A new stage's text starts its own estimate (model/time_left.h says
    // when it speaks).
    JobProgress p;
    EXPECT_TRUE(p.line().isEmpty());
    p.report(QStringLiteral("Getting the sound from the video…"), std::nullopt);
    EXPECT_EQ(p.line().toStdString(), "Getting the sound from the video…");
    p.report(QStringLiteral("Listening…"), 0.0);
    p.report(QStringLiteral("Listening…"), 0.5);
    // Only the start is compared, since a time left may follow the share.
    EXPECT_TRUE(p.line().startsWith(QStringLiteral("Listening… 50 %"))) << p.line().toStdString();
    p.clear();
    EXPECT_TRUE(p.line().isEmpty());
}

}  // namespace
}  // namespace orvana
