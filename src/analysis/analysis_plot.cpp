/*
 * Lays out the four-panel picture of a signal analysis: one canvas is made, each panel function
 * paints into its own rectangle, and the canvas is returned by value. The two upper panels are
 * drawn here, the two lower ones by the functions of analysis_curves.h. A panel without enough
 * data keeps its empty frame. Within a panel the order of drawing matters, because later shapes
 * cover earlier ones.
 */
#include "analysis/analysis_plot.h"

#include "analysis/analysis_curves.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/pixel_font.h"
#include "engine/capture_format.h"

namespace vx {

namespace {

// kRow is half of kHeight, so changing one means changing the other. The padding also holds the
// scale labels drawn under the panels.
constexpr int kWidth = 720, kHeight = 540, kPad = 24, kRow = 270;
constexpr Rgb kPaper = MakeRgb(255, 255, 255), kInk = MakeRgb(0, 0, 0);
constexpr Rgb kBar = MakeRgb(90, 110, 160), kTrace = MakeRgb(40, 140, 60);
constexpr Rgb kThreshold = MakeRgb(220, 0, 0), kDeadTime = MakeRgb(0, 90, 230);
constexpr Rgb kGrey = MakeRgb(200, 200, 200);

void Line(Canvas& c, int x0, int y0, int x1, int y1, Rgb color) {
    c.SetPen(color);
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
    c.SetPixel(x1, y1, color);
}

void DrawHistogram(Canvas& c, const SignalAnalysis& a, Rect area) {
    c.DrawRectangle(area, kInk, kPaper);
    if (a.heights.empty()) return;
    // lo and hi are iterators into a.heights, which is why the empty case has to return first.
    const auto [lo, hi] = std::minmax_element(a.heights.begin(), a.heights.end());
    // Heights are measured from the baseline, so the threshold is moved to the same origin.
    // Without pulses the lowest height stands in for it and leaves the range as it is.
    const int32_t level = a.pulsesFound ? a.proposal.threshold - a.baseline : *lo;
    // With a lowest height of 500, a threshold level of 400 and a highest of 20000, the scale runs
    // from 320 to 21000. The floor of 1 keeps the logarithm defined, and high is at least twice
    // low, so step is above zero even if all heights are equal.
    const double low = std::max(1.0, 0.8 * std::min(*lo, level));
    const double high = std::max(1.05 * *hi, low * 2);
    // Bars four pixels wide: a few dozen of them read as a histogram.
    const int bins = (area.width() - 2) / 4;
    const double step = std::log(high / low) / bins;
    // The clamp puts a threshold above the highest click into the last bar instead of outside the
    // array or the panel.
    auto column = [&](double v) {
        return std::clamp(static_cast<int>(std::log(std::max(v, low) / low) / step), 0, bins - 1);
    };
    std::vector<int> counts(static_cast<size_t>(bins), 0);
    const int barWidth = (area.width() - 2) / bins;
    for (int32_t h : a.heights) ++counts[static_cast<size_t>(column(h))];
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    const int floor = area.bottom - 2, room = area.height() - 4;
    for (int b = 0; b < bins; ++b) {
        // The integer division rounds down: with 218 pixels of room, 1 click against a fullest bar
        // of 300 leaves no bar at all.
        const int h = counts[static_cast<size_t>(b)] * room / most;
        if (h > 0)
            c.FillRect({area.left + 1 + b * barWidth, floor - h, area.left + (b + 1) * barWidth,
                        floor + 1},
                       kBar);
    }
    if (a.pulsesFound) {
        // The line marks the middle of the bar that holds the threshold, so it is exact to one bar
        // and no finer.
        const int x = area.left + 1 + column(level) * barWidth + barWidth / 2;
        Line(c, x, area.top + 1, x, area.bottom - 2, kThreshold);
    }
    DrawText(c, ScaleDigitFont(), area.left + 2, area.bottom + 4,
             std::to_string(static_cast<int>(low)), kInk);
    const std::string top = std::to_string(static_cast<int>(high));
    DrawText(c, ScaleDigitFont(), area.right - TextWidth(ScaleDigitFont(), top) - 2,
             area.bottom + 4, top, kInk);
}

void DrawTraces(Canvas& c, const SignalAnalysis& a, Rect area) {
    c.DrawRectangle(area, kInk, kPaper);
    if (a.traces.empty()) return;
    // Starting from the threshold keeps its line on the scale even when no trace reaches it.
    int32_t lo = a.proposal.threshold, hi = a.proposal.threshold;
    size_t frames = 0;
    for (const auto& t : a.traces) {
        frames = std::max(frames, t.size());
        for (int16_t v : t) lo = std::min<int32_t>(lo, v), hi = std::max<int32_t>(hi, v);
    }
    // A flat trace lying at the threshold would otherwise make yOf divide by zero.
    if (hi <= lo) hi = lo + 1;
    // The longest trace sets the time scale, and shorter ones end before the right edge. Counting
    // at least 2 frames keeps span at 1 or more.
    const auto span = static_cast<double>(std::max<size_t>(2, frames) - 1);
    const int w = area.width() - 2, h = area.height() - 2;
    auto xOf = [&](double frame) {
        return area.left + 1 + static_cast<int>(frame * (w - 1) / span);
    };
    // Larger samples lie higher: hi maps to the top row and lo to the bottom one. The product is
    // formed in 64 bits so that it cannot overflow before the division.
    auto yOf = [&](int32_t v) {
        return area.top + 1 + static_cast<int>(static_cast<int64_t>(hi - v) * (h - 1) / (hi - lo));
    };
    Line(c, area.left + 1, yOf(a.baseline), area.right - 2, yOf(a.baseline), kGrey);
    for (const auto& t : a.traces)
        for (size_t i = 1; i < t.size(); ++i)
            Line(c, xOf(double(i - 1)), yOf(t[i - 1]), xOf(double(i)), yOf(t[i]), kTrace);
    const int ty = yOf(a.proposal.threshold);
    Line(c, area.left + 1, ty, area.right - 2, ty, kThreshold);
    // The dead time is drawn from frame kTraceLead, not from the left edge. Its length is
    // converted from milliseconds to frames, the unit xOf takes.
    const double lead = SignalAnalysis::kTraceLead;
    const double deadEnd = lead + a.proposal.deadTimeMs / kMsPerSample;
    Line(c, xOf(lead), area.top + 1, xOf(lead), area.bottom - 2, kDeadTime);
    // A dead time that outlasts the longest trace gets no end mark, as xOf would place it outside
    // the panel.
    if (deadEnd <= span)
        Line(c, xOf(deadEnd), area.top + 1, xOf(deadEnd), area.bottom - 2, kDeadTime);
    // This label is the raw sample threshold, unlike the histogram's labels, which count from the
    // baseline.
    DrawText(c, ScaleDigitFont(), area.left + 2, ty - 11, std::to_string(a.proposal.threshold),
             kThreshold);
}

}  // namespace

// The panels come out equal, each 324 by 222 pixels: the left ones span x from 24 to 348, the
// right ones from 372 to 696.
Canvas DrawAnalysis(const SignalAnalysis& a) {
    Canvas c(kWidth, kHeight, kPaper);
    DrawHistogram(c, a, {kPad, kPad, kWidth / 2 - kPad / 2, kRow - kPad});
    DrawTraces(c, a, {kWidth / 2 + kPad / 2, kPad, kWidth - kPad, kRow - kPad});
    DrawPlateau(c, a, {kPad, kRow + kPad, kWidth / 2 - kPad / 2, kHeight - kPad});
    DrawIntervals(c, a, {kWidth / 2 + kPad / 2, kRow + kPad, kWidth - kPad, kHeight - kPad});
    return c;
}

}  // namespace vx
