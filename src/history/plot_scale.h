#pragma once

#include <vector>

namespace vx {

// An axis range; lo < hi.
struct AxisRange {
    double lo = 0;
    double hi = 1;
    double span() const { return hi - lo; }
    bool operator==(const AxisRange&) const = default;
};

// 1, 2 or 5 times a power of ten, so that `span` holds about `ticks` steps.
double NiceStep(double span, int ticks);

// The multiples of NiceStep inside the range.
std::vector<double> ValueTicks(AxisRange range, int ticks);

// A step of the time axis in seconds (1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h, days) for about
// `ticks` steps over `spanSeconds`.
double TimeStep(double spanSeconds, int ticks);

// Tick times (UTC seconds) on whole steps of the local clock `offsetSeconds` east of UTC.
std::vector<double> TimeTicks(AxisRange range, int ticks, int offsetSeconds);

// From 0 to a nice value a little above `maxValue` (at least `floor`).
AxisRange ValueRangeFor(double maxValue, double floor);

// The range scaled by `factor` (below 1 zooms in) about `anchor`, kept within `limits` and no
// narrower than `minSpan`.
AxisRange Zoom(AxisRange range, double anchor, double factor, AxisRange limits, double minSpan);

// The range moved by `delta`, kept within `limits`.
AxisRange Pan(AxisRange range, double delta, AxisRange limits);

}  // namespace vx
