#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/signal_analysis.h"
#include "engine/counter_settings.h"

namespace vx {

// What both proposals know of clicks: where they are in the detector's view, what a frame
// count is in milliseconds, the offset that centres the baseline, dead times as the options
// give them.

constexpr int64_t kClusterGap = 55;  // 5 ms: closer excursions belong to one click

double FrameMs(double frames);

template <typename T>
T Quantile(std::vector<T> values, double q) {
    if (values.empty()) return T{};
    const auto at =
        static_cast<size_t>(std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

// Clicks are the excursions that begin a cluster; a later excursion of the same cluster that
// rises again to most of the first one's height is a second click close behind.
struct Click {
    int64_t start = 0;
    int64_t end = 0;  // last frame of its cluster
    int32_t peak = 0;
    std::vector<int64_t> later;  // more clicks inside the cluster, where each rises
    bool Single() const { return later.empty(); }
};

std::vector<Click> FindClicks(std::span<const int16_t> view, int32_t baseline, int32_t level);

// The short gaps between excursions above `level` and a few dozen clicks' traces (from
// `a.clickFrames`) into `a`.
void GapsAndTraces(SignalAnalysis& a, std::span<const int16_t> view, int32_t baseline,
                   int32_t level, int64_t deadFrames);

// The offset that brings the pulse channel's median to 0, held back where it would carry a
// full-scale click past the end of the 16-bit range (it would wrap to the other sign).
int16_t ChooseOffset(const ChannelLevels (&ch)[2], bool inverted, int32_t lowest, int32_t highest);

// `frames` as the options' dead time for the shape: whole ms for a tone, tenths for a pulse.
double RoundUpDeadTime(int64_t frames, PulseShape shape);

}  // namespace vx
