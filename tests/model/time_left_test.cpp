/*
 * Checks the estimate of the time a job still needs, made from reports of the share done and the
 * seconds passed, and the rounding of that time for display.
 */
#include "model/time_left.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace orvana {
namespace {

TEST(TimeLeft, TheRateIsTheWorkDoneSinceTheFirstReportAndWaitsForEnoughOfIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> reports;  // fraction, seconds
        std::optional<double> left;
    };
    // The rate is measured from the first report to the latest. A job resumed at 0.5 that reaches
    // 0.6 in 10 s has 0.4 left at 0.01 per second, so 40 s.
    const std::vector<Case> cases{
        {"nothing yet", {}, std::nullopt},
        {"one report", {{0, 0}}, std::nullopt},
        {"too little work", {{0, 0}, {0.019, 30}}, std::nullopt},
        {"too little time", {{0, 0}, {0.3, 2.9}}, std::nullopt},
        {"a tenth in 10 s", {{0, 0}, {0.05, 5}, {0.1, 10}}, 90},
        {"the rate over all of it, not the last step", {{0, 0}, {0.1, 10}, {0.3, 12}}, 0.7 * 12 / 0.3},
        {"what a resumed job kept is not fast work", {{0.5, 0}, {0.6, 10}}, 40},
        {"a share that goes back is not taken", {{0, 0}, {0.2, 10}, {0.1, 12}}, 0.8 * 12 / 0.2},
        {"done", {{0, 0}, {1, 60}}, 0},
    };
    for (const auto& c : cases) {
        TimeLeft t;
        for (const auto& [f, s] : c.reports) t.report(f, s);
        // The -1 makes a missing estimate fail the comparison without throwing.
        if (!c.left) EXPECT_FALSE(t.secondsLeft()) << c.name;
        else EXPECT_NEAR(t.secondsLeft().value_or(-1), *c.left, 1e-9) << c.name;
    }
}

TEST(TimeLeft, MinutesAboveNinetySecondsAndSecondsInFivesBelow) {
    // Minutes are rounded, 749 / 60 = 12.48 to 12; seconds go to the nearest five but not below 5.
    const std::vector<std::pair<double, LeftLabel>> cases{
        {720, {true, 12}}, {749, {true, 12}}, {91, {true, 2}}, {90, {false, 90}},
        {44, {false, 45}}, {3, {false, 5}},   {0, {false, 5}}, {-1, {false, 5}},
    };
    for (const auto& [seconds, label] : cases) EXPECT_EQ(leftLabel(seconds), label) << seconds;
}

}  // namespace
}  // namespace orvana
