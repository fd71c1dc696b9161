#include "analysis/click_shape_proposal.h"

#include "analysis/click_finding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "analysis/detector_view.h"
#include "analysis/signal_levels.h"
#include "engine/capture_format.h"

namespace vx {

namespace {

constexpr int64_t kIsolation = 660;       // 60 ms: a click this far from others shows its ringing
constexpr int64_t kDeadMarginFrames = 3;  // past the last frame a click was seen above the level
constexpr double kToneFromMs = 8.0;       // longer dead times read better on the 100 ms scope
constexpr int kLevels = 29;

// How long each lone click stays above `level`, ringing included: from its first frame above it
// to its last one before the view settles for good.
std::vector<int64_t> Spans(std::span<const int16_t> view, int32_t baseline, int32_t level,
                           const std::vector<Click>& clicks, int64_t isolation) {
    std::vector<int64_t> spans;
    const std::vector<Excursion> above = FindExcursions(view, baseline, level);
    size_t e = 0;
    for (size_t i = 0; i < clicks.size(); ++i) {
        const Click& c = clicks[i];
        const bool lone = c.Single() && (i == 0 || c.start - clicks[i - 1].end >= isolation) &&
                          (i + 1 == clicks.size() || clicks[i + 1].start - c.end >= isolation);
        while (e < above.size() && above[e].end < c.start) ++e;
        if (!lone) continue;
        int64_t first = -1, last = -1;
        for (size_t k = e; k < above.size() && above[k].start <= c.end; ++k) {
            if (first < 0) first = above[k].start;
            last = above[k].end;
        }
        if (first >= 0) spans.push_back(last - first);
    }
    return spans;
}

// The dead time in frames that keeps every lone click (but the odd one) from counting twice.
int64_t DeadFramesFor(std::span<const int16_t> view, int32_t baseline, int32_t level,
                      const std::vector<Click>& clicks) {
    std::vector<int64_t> spans = Spans(view, baseline, level, clicks, kIsolation);
    // A busy counter leaves few clicks alone: then any click without a second one close behind.
    if (spans.size() < 5) spans = Spans(view, baseline, level, clicks, 0);
    if (spans.empty()) return kDeadMarginFrames;
    // The longest few are mostly a second click close behind that did not stand out.
    return Quantile(spans, 0.95) + kDeadMarginFrames;
}

}  // namespace

SignalAnalysis ClickShapeAnalysis(std::span<const uint8_t> stream, SignalAnalysis a,
                                  std::span<const int16_t> view, const ViewNoise& noise,
                                  bool inverted, int16_t dcOffset) {
    ProposedSettings& p = a.proposal;
    p.inverted = inverted;
    p.dcOffset = dcOffset;
    a.baseline = noise.baseline;
    a.noiseCeiling = noise.ceiling;
    const std::vector<Click> all = FindClicks(view, noise.baseline, 3 * noise.ceiling);
    std::vector<Click> clicks;
    for (const Click& c : all) {
        a.heights.push_back(c.peak);
        if (c.peak >= 4 * noise.ceiling) clicks.push_back(c);
    }
    if (clicks.size() < 3) {
        a.noPulsesReason = "no clicks stand out of the noise (it reaches " +
                           std::to_string(noise.ceiling) + "; " + std::to_string(clicks.size()) +
                           " excursions go beyond four times that)";
        return a;
    }
    a.pulsesFound = true;

    std::vector<int32_t> peaks;
    std::vector<double> halfWidths;
    for (const Click& c : clicks) {
        peaks.push_back(c.peak);
        a.clickFrames.push_back(c.start);
        int64_t first = -1, last = -1;
        const int64_t stop = c.Single() ? c.end + 1 : c.later.front();
        for (int64_t k = c.start; k < stop; ++k) {
            if (view[static_cast<size_t>(k)] - noise.baseline < c.peak / 2) continue;
            if (first < 0) first = k;
            last = k;
        }
        halfWidths.push_back(FrameMs(static_cast<double>(last - first + 1)));
        a.doublets += static_cast<int64_t>(c.later.size());
        a.clickFrames.insert(a.clickFrames.end(), c.later.begin(), c.later.end());
        if (c.peak >= 32767 - noise.baseline - 1) ++a.clippedClicks;
    }
    std::sort(a.clickFrames.begin(), a.clickFrames.end());
    a.halfHeightMs = Quantile(halfWidths, 0.5);
    const double minutes = a.seconds / 60.0;
    a.clicksPerMinute = static_cast<double>(a.clickFrames.size()) / minutes;

    // The threshold: between the noise and the low end of the clicks, then as high as it must
    // go for the ringing to stay under it, so the dead time can be short.
    const double low = static_cast<double>(Quantile(peaks, 0.2));
    double floor = 3.0 * noise.ceiling, top = 0.5 * low;
    if (floor > top) floor = 2.0 * noise.ceiling, top = 0.7 * low;
    if (floor > top) floor = top = std::sqrt(noise.ceiling * low);
    const double middle = std::sqrt(floor * top);
    // On past the top up to the typical click, for ringing that still counts twice: missing
    // the smallest clicks can cost less than counting every ringing one twice.
    const double beyond = std::max(top * 1.01, 0.85 * low);
    std::array<double, kLevels> levels{};
    std::array<int64_t, kLevels> dead{};
    for (int i = 0; i < kLevels; ++i) {
        levels[static_cast<size_t>(i)] =
            middle * std::pow(beyond / middle, i / double(kLevels - 1));
        dead[static_cast<size_t>(i)] = DeadFramesFor(
            view, noise.baseline, static_cast<int32_t>(levels[static_cast<size_t>(i)]), clicks);
    }
    // The lowest threshold the ringing no longer holds up for long, compared with half the
    // height of the low clicks (higher up, a short "dead time" only means missed clicks).
    const int64_t shortest = DeadFramesFor(view, noise.baseline, static_cast<int32_t>(top), clicks);
    int chosen = 0;
    while (chosen + 1 < kLevels && dead[static_cast<size_t>(chosen)] > shortest + 4) ++chosen;
    // Two clicks ringing at once can reach higher than one alone. As with a counter tube's
    // plateau, the real detector's count is taken at each threshold above that: it falls while
    // ringing still counts twice, stays flat over the right thresholds, and falls again once
    // clicks are missed. The flattest place near the analysis's own count of clicks wins.
    CounterSettings trial;
    ApplyStartupSettings(trial);
    auto proposalAt = [&](int i) {
        ProposedSettings q = p;
        const int64_t deadAt = dead[static_cast<size_t>(i)];
        q.threshold = noise.baseline + static_cast<int32_t>(levels[static_cast<size_t>(i)]);
        q.shape = FrameMs(static_cast<double>(deadAt)) > kToneFromMs ? PulseShape::Tone
                                                                     : PulseShape::Pulse;
        q.deadTimeMs = std::min(1000.0, RoundUpDeadTime(deadAt, q.shape));
        return q;
    };
    const auto expected = static_cast<double>(a.clickFrames.size());
    std::array<double, kLevels> counts{};
    for (int i = chosen; i < kLevels; ++i)
        counts[static_cast<size_t>(i)] =
            static_cast<double>(CountPulses(stream, WithProposal(trial, proposalAt(i))));
    auto at = [&](int i) {
        return counts[static_cast<size_t>(std::clamp(i, chosen, kLevels - 1))];
    };
    int best = chosen;
    double bestScore = 1e300;
    for (int i = chosen; i < kLevels; ++i) {
        // The fall over four steps around it, a chance flat step between them not counting; at
        // the ends of the ladder, over the steps there are, scaled to four.
        const int from = std::max(chosen, i - 2), to = std::min(kLevels - 1, i + 2);
        const double steep = to > from ? std::abs(at(to) - at(from)) * 4.0 / (to - from) : 0.0;
        const double off = std::abs(at(i) - expected) / std::max(1.0, expected);
        // Far from the clicks the analysis counted, a flat stretch is the noise or nothing.
        const double score =
            steep + 0.1 * std::abs(at(i) - expected) + (off > 0.06 ? 1e6 * off : 0.0);
        if (score < bestScore) best = i, bestScore = score;
    }
    chosen = best;
    const auto level = static_cast<int32_t>(levels[static_cast<size_t>(chosen)]);
    const int64_t deadFrames = dead[static_cast<size_t>(chosen)];
    p = proposalAt(chosen);
    a.ringingMs = FrameMs(static_cast<double>(deadFrames - kDeadMarginFrames));

    GapsAndTraces(a, view, noise.baseline, level, deadFrames);

    CounterSettings proposed;
    ApplyStartupSettings(proposed);
    proposed = WithProposal(proposed, p);
    a.counted = CountPulses(stream, proposed);
    a.countedPerMinute = static_cast<double>(a.counted) / minutes;
    const double perMs = a.countedPerMinute / 60000.0;
    a.deadTimeLoss = std::min(0.99, perMs * p.deadTimeMs);
    return a;
}

}  // namespace vx
