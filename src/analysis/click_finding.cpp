#include "analysis/click_finding.h"

#include <algorithm>
#include <cmath>

#include "analysis/signal_levels.h"
#include "engine/capture_format.h"

namespace vx {

namespace {

// The frame after `from` where the view, having fallen below `fall`, rises again to `rise`;
// -1 when it does not before `to`. Ringing only dies away; a new click rises.
int64_t SecondRise(std::span<const int16_t> view, int32_t baseline, int64_t from, int64_t to,
                   int32_t fall, int32_t rise) {
    // An envelope over 8 frames: a burst near 5 kHz sampled at 11025 Hz beats slowly.
    constexpr int64_t kEnvelope = 8;
    bool fell = false;
    for (int64_t i = from; i + kEnvelope <= to; ++i) {
        int32_t envelope = 0;
        for (int64_t k = i; k < i + kEnvelope; ++k)
            envelope = std::max(envelope, view[static_cast<size_t>(k)] - baseline);
        if (!fell && envelope < fall) fell = true;
        if (fell && envelope >= rise) {
            for (int64_t k = i; k < i + kEnvelope; ++k)
                if (view[static_cast<size_t>(k)] - baseline >= rise) return k;
        }
    }
    return -1;
}

}  // namespace

double FrameMs(double frames) {
    return frames * kMsPerSample;
}

std::vector<Click> FindClicks(std::span<const int16_t> view, int32_t baseline, int32_t level) {
    std::vector<Click> clicks;
    std::vector<int32_t> firstPeaks;
    for (const Excursion& e : FindExcursions(view, baseline, level)) {
        if (!clicks.empty() && e.start - clicks.back().end < kClusterGap) {
            clicks.back().end = e.end;
            clicks.back().peak = std::max(clicks.back().peak, e.peak);
            continue;
        }
        clicks.push_back({e.start, e.end, e.peak, {}});
        firstPeaks.push_back(e.peak);
    }
    // A click close behind another rises to most of a typical click's height, out of the
    // first one's ringing, which by then has fallen below half of that one's top.
    const int32_t typical = Quantile(firstPeaks, 0.5);
    for (size_t i = 0; i < clicks.size(); ++i) {
        Click& c = clicks[i];
        int32_t peak = firstPeaks[i];
        for (int64_t from = c.start; from <= c.end;) {
            const int64_t at = SecondRise(view, baseline, from, c.end + 1, peak / 2,
                                          std::min(peak, typical) * 7 / 10);
            if (at < 0) break;
            c.later.push_back(at);
            // The next one is looked for from this one's top on.
            peak = 0;
            for (int64_t k = at; k <= std::min(c.end, at + 22); ++k)
                peak = std::max(peak, view[static_cast<size_t>(k)] - baseline);
            from = at + 1;
        }
    }
    return clicks;
}

int16_t ChooseOffset(const ChannelLevels (&ch)[2], bool inverted, int32_t lowest, int32_t highest) {
    const bool alike = std::abs(ch[0].dc - ch[1].dc) <=
                       std::max(20.0, 2.0 * std::max(ch[0].noiseRms, ch[1].noiseRms));
    const int32_t dc =
        alike ? (ch[0].dc + ch[1].dc) / 2 : (ch[0].largest >= ch[1].largest ? ch[0].dc : ch[1].dc);
    int32_t offset = std::clamp(-dc, -32766, 32767);
    if (inverted)
        offset = std::max(offset, -32767 - lowest);  // -32768 would stay -32768 when negated
    else
        offset = std::min(offset, 32767 - highest);
    return static_cast<int16_t>(std::clamp(offset, -32766, 32767));
}

double RoundUpDeadTime(int64_t frames, PulseShape shape) {
    const double ms = FrameMs(static_cast<double>(frames) + 0.5);
    if (shape == PulseShape::Tone) return std::ceil(ms);
    return std::ceil(ms * 10.0) / 10.0;
}

void GapsAndTraces(SignalAnalysis& a, std::span<const int16_t> view, int32_t baseline,
                   int32_t level, int64_t deadFrames) {
    const std::vector<Excursion> above = FindExcursions(view, baseline, level);
    for (size_t i = 1; i < above.size(); ++i)
        if (above[i].start - above[i - 1].end < kClusterGap) ++a.shortGaps;

    // Spread over the whole stream, so a drift shows.
    const auto traceFrames =
        static_cast<int64_t>(std::clamp(1.5 * static_cast<double>(deadFrames), 55.0, 1103.0) +
                             SignalAnalysis::kTraceLead);
    const size_t every = std::max<size_t>(1, a.clickFrames.size() / 40);
    for (size_t i = 0; i < a.clickFrames.size() && a.traces.size() < 40; i += every) {
        const int64_t from = a.clickFrames[i] - SignalAnalysis::kTraceLead;
        if (from < 0 || from + traceFrames > static_cast<int64_t>(view.size())) continue;
        a.traces.emplace_back(view.begin() + from, view.begin() + from + traceFrames);
    }
}

}  // namespace vx
