/*
 * Judges each closed minute against a background learnt from earlier ones. A minute waits in the
 * recent window first and joins the background on leaving it, so the two never overlap. The
 * background's totals give a Poisson bound, and the recent count is compared with it to raise or
 * clear the alarm.
 */
#include "fleet/rise_rules.h"

#include "outputs/poisson_interval.h"

namespace vx {

double PoissonTailAtLeast(int64_t n, double mean) {
    if (n <= 0) return 1.0;
    if (mean <= 0.0) return 0.0;
    // P(X >= n) = P(n, mean), the regularized lower incomplete gamma function.
    return RegularizedGammaP(static_cast<double>(n), mean);
}

// backgroundSeconds must be above 0. With 0 counts in 3600 s the upper bound is about 3.69, so 300
// s have a mean of 0.31; at odds 0.05 one count is still too likely (0.26), two are not (0.04),
// and the result is 2.
int64_t RiseBoundCount(int64_t backgroundCounts, double backgroundSeconds, double seconds,
                       double odds) {
    const double rate = GarwoodInterval(backgroundCounts).high / backgroundSeconds;
    const double mean = rate * seconds;
    // The tail falls as n grows: a doubling search, then bisection.
    int64_t high = static_cast<int64_t>(mean) + 1;
    while (PoissonTailAtLeast(high, mean) > odds) high *= 2;
    // The tail at low stays above the odds and the tail at high does not; 0 qualifies because its
    // tail is 1.
    int64_t low = 0;
    while (high - low > 1) {
        const int64_t mid = low + (high - low) / 2;
        (PoissonTailAtLeast(mid, mean) > odds ? low : high) = mid;
    }
    return high;
}

std::optional<AlarmChange> OnMinuteRise(RiseWatch& w, int64_t counts, double seconds) {
    // Minutes without sound are dropped, which also keeps both divisors below above zero.
    if (w.recentMinutes <= 0 || seconds <= 0.0) return std::nullopt;
    w.recent.push_back({counts, seconds});
    if (static_cast<int>(w.recent.size()) > w.recentMinutes) {
        const RiseMinute leaving = w.recent.front();
        w.recent.pop_front();
        // Learning during an alarm would lift the bound until the rise hid itself.
        if (!w.active) {
            w.background.push_back(leaving);
            w.backgroundCounts += leaving.counts;
            w.backgroundSeconds += leaving.seconds;
        }
        while (static_cast<int>(w.background.size()) > kRiseBackgroundMinutes) {
            w.backgroundCounts -= w.background.front().counts;
            w.backgroundSeconds -= w.background.front().seconds;
            w.background.pop_front();
        }
    }
    // With 5 recent minutes the first judgement comes at the 65th accepted minute.
    if (static_cast<int>(w.recent.size()) < w.recentMinutes ||
        static_cast<int>(w.background.size()) < kRiseMinBackgroundMinutes)
        return std::nullopt;
    int64_t recentCounts = 0;
    double recentSeconds = 0.0;
    for (const RiseMinute& m : w.recent) {
        recentCounts += m.counts;
        recentSeconds += m.seconds;
    }
    const double perMinute = 60.0 / recentSeconds;
    const int64_t raiseAt =
        RiseBoundCount(w.backgroundCounts, w.backgroundSeconds, recentSeconds, kRiseRaiseOdds);
    AlarmChange change;
    change.level = AlarmLevel::Rise;
    change.value = static_cast<double>(recentCounts) * perMinute;
    change.threshold = static_cast<double>(raiseAt) * perMinute;
    if (!w.active && recentCounts >= raiseAt) {
        w.active = change.on = true;
        return change;
    }
    // The looser odds give a lower bound than raising does, so a count between the two leaves the
    // alarm as it is.
    if (w.active && recentCounts < RiseBoundCount(w.backgroundCounts, w.backgroundSeconds,
                                                  recentSeconds, kRiseClearOdds)) {
        w.active = change.on = false;
        return change;
    }
    return std::nullopt;
}

}  // namespace vx
