#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "fleet/alarm_rules.h"

namespace vx {

// The relative alarm: the mean of the last few minutes against the counter's own background,
// learnt over the day before them, so a small real rise is caught without a fixed level.
inline constexpr int kRiseBackgroundMinutes = 24 * 60;
// Below an hour of background nothing is judged: too little to know the background by.
inline constexpr int kRiseMinBackgroundMinutes = 60;
// Raised when a background rate would give the recent count this rarely: with a check every
// minute, a steady background raises it about once in a few years.
inline constexpr double kRiseRaiseOdds = 1e-6;
// Cleared once the recent count is one the background gives this often or more.
inline constexpr double kRiseClearOdds = 0.05;

struct RiseMinute {
    int64_t counts = 0;
    double seconds = 0.0;
};

struct RiseWatch {
    int recentMinutes = 0;  // 0: off
    std::deque<RiseMinute> recent;
    std::deque<RiseMinute> background;  // at most a day, before the recent ones
    int64_t backgroundCounts = 0;
    double backgroundSeconds = 0.0;
    bool active = false;
};

// P(X >= n) for a Poisson count X of mean `mean`.
double PoissonTailAtLeast(int64_t n, double mean);

// The smallest count the background (the exact 95 % upper bound of its rate, from its Garwood
// interval) gives in `seconds` with odds of at most `odds`: the exact Poisson bound.
int64_t RiseBoundCount(int64_t backgroundCounts, double backgroundSeconds, double seconds,
                       double odds);

// A closed minute of `counts` in `seconds` of sound. The change, when there is one: `value` the
// recent mean in CPM, `threshold` the bound as CPM. While raised, the minutes that leave the
// recent window are not learnt as background.
std::optional<AlarmChange> OnMinuteRise(RiseWatch& watch, int64_t counts, double seconds);

}  // namespace vx
