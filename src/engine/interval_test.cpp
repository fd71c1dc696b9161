#include "engine/interval_test.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/capture_format.h"

namespace vx {

namespace {

// Mains periods in frames and the frequency each belongs to: whole and half periods.
struct MainsPeriod {
    double frames;
    double hz;
};
constexpr MainsPeriod kMainsPeriods[] = {{kSampleRate / 50.0, 50.0},
                                         {kSampleRate / 100.0, 50.0},
                                         {kSampleRate / 60.0, 60.0},
                                         {kSampleRate / 120.0, 60.0}};

// Intervals shorter than this are left to the short-interval test: a ringing click's second
// count has a delay of its own, which must not pass for mains.
constexpr int64_t kMainsShortest = 60;

}  // namespace

IntervalFindings TestIntervals(std::span<const int64_t> intervals, int32_t deadFrames) {
    IntervalFindings f;
    f.intervals = static_cast<int64_t>(intervals.size());
    if (intervals.empty()) return f;
    const int64_t shortest = static_cast<int64_t>(deadFrames) + 1;
    // Exponential past any point: the intervals beyond the short window give the true rate
    // whatever happens inside it.
    double longSum = 0.0, allSum = 0.0;
    int64_t longCount = 0;
    for (int64_t interval : intervals) {
        const int64_t past = std::max<int64_t>(0, interval - shortest);
        allSum += static_cast<double>(past);
        if (past >= kShortWindowFrames) {
            longSum += static_cast<double>(past - kShortWindowFrames);
            ++longCount;
        } else {
            ++f.shortObserved;
        }
    }
    const double perFrame = longCount >= 5 && longSum > 0.0
                                ? static_cast<double>(longCount) / longSum
                                : static_cast<double>(f.intervals) / std::max(1.0, allSum);
    f.ratePerSecond = perFrame * kSampleRate;
    const double p = 1.0 - std::exp(-perFrame * static_cast<double>(kShortWindowFrames));
    const double n = static_cast<double>(f.intervals);
    f.shortExpected = n * p;
    f.shortExcessSigma = (static_cast<double>(f.shortObserved) - f.shortExpected) /
                         std::sqrt(std::max(1.0, n * p * (1.0 - p)));

    // A pulser's steady beat that happens to be a whole number of mains periods is no hum: the
    // mains gives its own period (or half), or whole numbers of it that vary.
    std::vector<int64_t> sorted(intervals.begin(), intervals.end());
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const auto median = static_cast<double>(sorted[sorted.size() / 2]);
    double spread = 0.0;
    for (int64_t interval : intervals) spread += std::abs(static_cast<double>(interval) - median);
    const bool steady = spread / static_cast<double>(intervals.size()) < 0.02 * median;
    for (const MainsPeriod& period : kMainsPeriods) {
        if (steady && median > 1.5 * period.frames) continue;
        std::complex<double> sum;
        int64_t used = 0;
        for (int64_t interval : intervals) {
            if (interval < kMainsShortest) continue;
            sum += std::polar(
                1.0, 2.0 * std::numbers::pi * static_cast<double>(interval) / period.frames);
            ++used;
        }
        if (used < 20) continue;
        const double locking = std::abs(sum) / static_cast<double>(used);
        // Exponential intervals keep some phase when they are short against the period.
        const double ratio = 2.0 * std::numbers::pi / (period.frames * perFrame);
        const double expected = 1.0 / std::sqrt(1.0 + ratio * ratio);
        const bool locked = locking > 0.5 && locking > 3.0 * expected &&
                            static_cast<double>(used) * locking * locking > 30.0;
        if (locking > f.mainsLocking) {
            f.mainsLocking = locking;
            f.mainsExpected = expected;
            f.mainsHz = locked ? period.hz : 0.0;
        }
    }
    return f;
}

double DispersionIndex(std::span<const int64_t> counts) {
    if (counts.size() < 2) return 1.0;
    double sum = 0.0;
    for (int64_t c : counts) sum += static_cast<double>(c);
    const double mean = sum / static_cast<double>(counts.size());
    if (mean <= 0.0) return 1.0;
    double squares = 0.0;
    for (int64_t c : counts)
        squares += (static_cast<double>(c) - mean) * (static_cast<double>(c) - mean);
    return squares / static_cast<double>(counts.size() - 1) / mean;
}

double DispersionSpread(int64_t stretches) {
    return std::sqrt(2.0 / static_cast<double>(std::max<int64_t>(2, stretches) - 1));
}

}  // namespace vx
