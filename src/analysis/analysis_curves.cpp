/*
 * Draws two panels of a signal analysis onto the caller's canvas, each inside the rectangle it is
 * given. Both draw the frame first and leave it empty when there is too little data to scale.
 * Otherwise they choose a scale, wrap it in small lambdas that turn values into pixels, and paint
 * from back to front: shading, data, marker lines. The scale labels start 4 pixels below the
 * rectangle, so the caller must leave room there.
 */
#include "analysis/analysis_curves.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/pixel_font.h"
#include "engine/capture_format.h"

namespace vx {

namespace {

constexpr Rgb kPaper = MakeRgb(255, 255, 255), kInk = MakeRgb(0, 0, 0);
constexpr Rgb kCount = MakeRgb(90, 110, 160), kPlateau = MakeRgb(210, 240, 210);
constexpr Rgb kThreshold = MakeRgb(220, 0, 0), kDeadTime = MakeRgb(0, 90, 230);
constexpr Rgb kExpected = MakeRgb(40, 140, 60), kWindow = MakeRgb(235, 235, 235);

// The end pixel is set separately, so both ends are painted even where LineTo stops short of its
// target, and a line between two equal points still leaves a dot.
void Line(Canvas& c, int x0, int y0, int x1, int y1, Rgb color) {
    c.SetPen(color);
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
    c.SetPixel(x1, y1, color);
}

void Label(Canvas& c, int x, int y, const std::string& text, Rgb color) {
    DrawText(c, ScaleDigitFont(), x, y, text, color);
}

}  // namespace

void DrawPlateau(Canvas& c, const SignalAnalysis& a, Rect area) {
    c.DrawRectangle(area, kInk, kPaper);
    // Steps with a negative corrected count are left out, and so are thresholds at or below the
    // baseline, whose height has no logarithm.
    std::vector<SignalAnalysis::LadderStep> steps;
    for (const auto& s : a.ladder)
        if (s.corrected >= 0 && s.threshold > a.baseline) steps.push_back(s);
    // A curve needs two points, and estimatedClicks sets the vertical scale that yOf divides by.
    if (steps.size() < 2 || a.estimatedClicks <= 0) return;
    // The first and last steps are taken as the ends of the scale, which relies on the ladder
    // running from low to high thresholds. The factor 1.01 keep the two ends apart, so log(high /
    // low) is not zero.
    const double low = steps.front().threshold - a.baseline;
    const double high = std::max(low * 1.01, double(steps.back().threshold - a.baseline));
    // Up to twice the plateau's count: below the plateau the noise's counts go off the top.
    const double top = 2.0 * a.estimatedClicks;
    const int w = area.width() - 2, h = area.height() - 2;
    // Places a threshold by the logarithm of its height above the baseline. With low 100 and high
    // 10000, a height of 1000 gives v = 0.5, the middle of the panel. Heights under low are held
    // at the left edge.
    auto xOf = [&](double threshold) {
        const double v =
            std::log(std::max(threshold - a.baseline, low) / low) / std::log(high / low);
        return area.left + 1 + static_cast<int>(v * (w - 1));
    };
    // The estimated count lands at half height, since top is twice that; zero lies on the bottom
    // row and anything from top upwards on the top row.
    auto yOf = [&](double count) {
        return area.top + 1 + static_cast<int>((1.0 - std::min(count, top) / top) * (h - 1));
    };
    // Filled before the curve, which would otherwise be hidden. The + 1 is there because a filled
    // rectangle leaves out its right edge.
    if (a.plateauFound)
        c.FillRect({xOf(a.plateauLow), area.top + 1, xOf(a.plateauHigh) + 1, area.bottom - 1},
                   kPlateau);
    for (size_t i = 1; i < steps.size(); ++i)
        Line(c, xOf(steps[i - 1].threshold), yOf(steps[i - 1].corrected), xOf(steps[i].threshold),
             yOf(steps[i].corrected), kCount);
    const int x = xOf(a.proposal.threshold);
    Line(c, x, area.top + 1, x, area.bottom - 2, kThreshold);
    // Both scale labels are heights above the baseline, not raw thresholds.
    Label(c, area.left + 2, area.bottom + 4, std::to_string(static_cast<int>(low)), kInk);
    const std::string right = std::to_string(static_cast<int>(high));
    Label(c, area.right - TextWidth(ScaleDigitFont(), right) - 2, area.bottom + 4, right, kInk);
    Label(c, area.left + 3, yOf(a.estimatedClicks) - 11,
          std::to_string(static_cast<long long>(std::llround(a.estimatedClicks))), kCount);
}

void DrawIntervals(Canvas& c, const SignalAnalysis& a, Rect area) {
    c.DrawRectangle(area, kInk, kPaper);
    const std::vector<int64_t>& intervals = a.intervalFrames;
    const double rate = a.intervals.ratePerSecond;
    // The rate is divided by next. Ten clicks a second give a span of 400 ms; one a second would
    // give 4000 and is held at 1000, and 500 a second would give 8 and is raised to 20.
    if (intervals.size() < 2 || rate <= 0) return;
    // Out to four mean intervals (at most a second): where most of an exponential lies.
    const double spanMs = std::clamp(4000.0 / rate, 20.0, 1000.0);
    // Four pixels to a bar: an area 324 wide has (324 - 2) / 4 = 80 bars, so a span of 400 ms
    // gives 5 ms to each. The area must be wide enough for at least one bar, as bins is a divisor.
    const int bins = (area.width() - 2) / 4;
    const double binMs = spanMs / bins;
    std::vector<double> counts(static_cast<size_t>(bins), 0.0);
    // Intervals beyond the span get no bar but still count in n, so the expected curve stands for
    // the same total as the data.
    for (int64_t f : intervals) {
        const auto b = static_cast<int>(static_cast<double>(f) * kMsPerSample / binMs);
        if (b >= 0 && b < bins) counts[static_cast<size_t>(b)] += 1.0;
    }
    // Random clicks past the dead time: N r e^(-r (t - dead)) per unit of time.
    const double deadMs = a.proposal.deadTimeMs;
    const auto n = static_cast<double>(intervals.size());
    // The density integrated over one bar. A bar wholly inside the dead time gives 0, and one that
    // straddles its end counts just the part after it. At 10 clicks a second and 5 ms bars, the
    // first full bar expects n * (1 - e^-0.05), about 49 of 1000 intervals.
    auto expected = [&](int b) {
        const double from = std::max(deadMs, b * binMs), to = std::max(deadMs, (b + 1) * binMs);
        const double perMs = rate / 1000.0;
        return n * (std::exp(-perMs * (from - deadMs)) - std::exp(-perMs * (to - deadMs)));
    };
    // Bars and curve share one maximum, so their heights compare directly and neither leaves the
    // panel. Starting at 1 keeps the divisor above zero.
    double most = 1.0;
    for (int b = 0; b < bins; ++b)
        most = std::max({most, counts[static_cast<size_t>(b)], expected(b)});
    const int barWidth = (area.width() - 2) / bins;
    const int floor = area.bottom - 2, room = area.height() - 4;
    // Scaled by the whole-pixel bar width rather than the panel width, so the time marks line up
    // with the bars even when some pixels are left over at the right.
    auto xOfMs = [&](double ms) { return area.left + 1 + static_cast<int>(ms / binMs * barWidth); };
    // The 10 ms window is cut off at the frame, and skipped when nothing of it is left. It is
    // filled before the bars so that they stay visible.
    const int windowEnd = std::min(area.right - 2, xOfMs(deadMs + 10.0));
    if (windowEnd > xOfMs(deadMs))
        c.FillRect({xOfMs(deadMs), area.top + 1, windowEnd, area.bottom - 1}, kWindow);
    for (int b = 0; b < bins; ++b) {
        const int bar = static_cast<int>(counts[static_cast<size_t>(b)] * room / most);
        if (bar > 0)
            c.FillRect({area.left + 1 + b * barWidth, floor - bar, area.left + (b + 1) * barWidth,
                        floor + 1},
                       kCount);
    }
    // The curve joins the middles of neighbouring bars, since each expected value belongs to a
    // whole bar and not to its edge.
    for (int b = 1; b < bins; ++b)
        Line(c, area.left + 1 + (b - 1) * barWidth + barWidth / 2,
             floor - static_cast<int>(expected(b - 1) * room / most),
             area.left + 1 + b * barWidth + barWidth / 2,
             floor - static_cast<int>(expected(b) * room / most), kExpected);
    const int dx = xOfMs(deadMs);
    Line(c, dx, area.top + 1, dx, area.bottom - 2, kDeadTime);
    Label(c, area.left + 2, area.bottom + 4, "0", kInk);
    const std::string right = std::to_string(static_cast<int>(spanMs)) + " ms";
    Label(c, area.right - TextWidth(ScaleDigitFont(), right) - 2, area.bottom + 4, right, kInk);
}

}  // namespace vx
