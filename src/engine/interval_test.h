#pragma once

#include <cstdint>
#include <span>

namespace vx {

// What the intervals between counted pulses say of the counting. A tube's clicks arrive at
// random (Poisson): past the detector's dead time the intervals are exponential. Ringing
// counted twice shows as too many short intervals, mains interference as intervals locked to
// the mains period, a burst of interference as counts far more spread than Poisson's.
struct IntervalFindings {
    int64_t intervals = 0;
    double ratePerSecond = 0.0;  // of the clicks, from the intervals past the short window

    int64_t shortObserved = 0;  // intervals within kShortWindowFrames past the dead time
    double shortExpected = 0.0;
    double shortExcessSigma = 0.0;  // (observed - expected) / its standard deviation

    double mainsHz = 0.0;        // 50 or 60 when the intervals lock to it (or its half period)
    double mainsLocking = 0.0;   // 0 (random phase) ... 1 (every interval a whole period)
    double mainsExpected = 0.0;  // what random intervals at this rate would show

    // Past what a clean counter shows over a day of checks.
    bool DoubleCounts() const {
        return shortExcessSigma > 6.0 && static_cast<double>(shortObserved) > shortExpected + 8.0;
    }
    bool MainsLocked() const { return mainsHz > 0.0; }
};

constexpr int64_t kShortWindowFrames = 110;  // 10 ms

// `intervals` in frames (1/11025 s) between successive counted pulses, `deadFrames` the
// detector's dead time (a pulse and that many frames after it are one count).
IntervalFindings TestIntervals(std::span<const int64_t> intervals, int32_t deadFrames);

// Variance over mean of counts per equal stretch of time: 1 for Poisson, less under a dead
// time, more when counts come in bursts or pairs.
double DispersionIndex(std::span<const int64_t> counts);

// The standard deviation of DispersionIndex for Poisson counts over `stretches` stretches.
double DispersionSpread(int64_t stretches);

}  // namespace vx
