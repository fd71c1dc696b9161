/*
 * Chooses round tick distances and axis ends for a plot, and moves or scales the visible range.
 * Value axes build on NiceStep and time axes on TimeStep, while Zoom finishes in Pan, so one clamp
 * holds both within the limits.
 */
#include "history/plot_scale.h"

#include <algorithm>
#include <cmath>

namespace vx {

double NiceStep(double span, int ticks) {
    // Written as a negation so that NaN is caught too.
    if (!(span > 0) || ticks < 1) return 1;
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // For span 45 and 10 ticks raw is 4.5 and the step 5. The small slack keeps a raw value a
    // rounding error above 2 from jumping to 5.
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power * 1.0000001) return m * power;
    return 10 * power;
}

std::vector<double> ValueTicks(AxisRange range, int ticks) {
    const double step = NiceStep(range.span(), ticks);
    std::vector<double> out;
    // The slack at both ends keeps a tick that rounding puts just outside the range.
    for (double v = std::ceil(range.lo / step - 1e-9) * step; v <= range.hi + step * 1e-9;
         v += step)
        out.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return out;
}

double TimeStep(double spanSeconds, int ticks) {
    static constexpr double kSteps[] = {60,   120,   300,   600,   900,   1800,   3600,
                                        7200, 10800, 21600, 43200, 86400, 172800, 604800};
    const double raw = spanSeconds / std::max(ticks, 1);
    for (double s : kSteps)
        if (raw <= s) return s;
    // Beyond a week the step is a nice number of days: 100 days with 10 ticks give 10 days.
    return NiceStep(spanSeconds / 86400, ticks) * 86400;
}

std::vector<double> TimeTicks(AxisRange range, int ticks, int offsetSeconds) {
    const double step = TimeStep(range.span(), ticks);
    std::vector<double> out;
    // Steps counted on the local clock, so 3 h ticks fall on 00:00, 03:00, ... there.
    const double first = std::ceil((range.lo + offsetSeconds) / step) * step - offsetSeconds;
    for (double t = first; t <= range.hi; t += step) out.push_back(t);
    return out;
}

AxisRange ValueRangeFor(double maxValue, double floor) {
    const double top = std::max(maxValue * 1.05, floor);
    // A maximum of 100 gives top 105, step 20 and an axis up to 120.
    const double step = NiceStep(top, 10);
    return {0, std::ceil(top / step - 1e-9) * step};
}

AxisRange Zoom(AxisRange range, double anchor, double factor, AxisRange limits, double minSpan) {
    // The inner min keeps clamp's lower bound from exceeding its upper one when the limits are
    // narrower than minSpan.
    const double span =
        std::clamp(range.span() * factor, std::min(minSpan, limits.span()), limits.span());
    const double at = range.span() > 0 ? (anchor - range.lo) / range.span() : 0.5;
    AxisRange out{anchor - at * span, anchor - at * span + span};
    return Pan(out, 0, limits);
}

AxisRange Pan(AxisRange range, double delta, AxisRange limits) {
    // Cut first, so that limits.hi - span cannot fall below limits.lo, as clamp requires.
    const double span = std::min(range.span(), limits.span());
    double lo = range.lo + delta;
    lo = std::clamp(lo, limits.lo, limits.hi - span);
    return {lo, lo + span};
}

}  // namespace vx
