/*
 * Simulates two detector tubes on one stereo stream. PlanClicks draws click positions from a
 * seeded generator, the shared pairs first and then each tube's independent clicks around them,
 * and PairsWithin counts the coincidences in such lists. TwoTubeStream renders the lists as noisy
 * samples, block after block. It refers to the caller's clicks and moves forward through them, so
 * the lists must stay alive, sorted and unchanged while it is read.
 */
#include "support/two_tubes.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <set>

namespace vx::test {

namespace {

// A GM click as a sound card hears it: a sharp rise, a fast fall and a small undershoot.
constexpr double kClickShape[] = {1.0, 0.6, 0.3, -0.15, -0.15, -0.1};
constexpr int64_t kClickFrames = std::size(kClickShape);

bool Near(const std::set<int64_t>& clicks, int64_t frame, int64_t distance) {
    // The first click at or after frame - distance decides: if it lies past frame + distance, the
    // range has none. Both ends count as near.
    auto it = clicks.lower_bound(frame - distance);
    return it != clicks.end() && *it <= frame + distance;
}

}  // namespace

TwoTubeClicks PlanClicks(const TwoTubePlan& plan) {
    std::mt19937_64 rng(plan.seed);
    const int64_t edge = 2 * kClickSpacing;
    std::set<int64_t> tubes[2];
    TwoTubeClicks out;
    // Keeps 32 frames clear at both ends, so plan.frames must be at least 64 for the range to be
    // valid.
    std::uniform_int_distribution<int64_t> anywhere(edge, plan.frames - edge);
    std::uniform_int_distribution<int> jitter(-1, 1);
    // The limit on tries ends the loop when the stream is too crowded; out.truePairs then tells
    // how many pairs fitted.
    for (int placed = 0, tries = 0; placed < plan.truePairs && tries < 100 * plan.truePairs;
         ++tries) {
        const int64_t l = anywhere(rng);
        const int64_t r = l + jitter(rng);
        if (Near(tubes[0], l, 2 * kClickSpacing) || Near(tubes[1], r, 2 * kClickSpacing)) continue;
        tubes[0].insert(l);
        tubes[1].insert(r);
        ++placed;
        out.truePairs = placed;
    }
    const double cpm[2] = {plan.leftCpm, plan.rightCpm};
    for (int t = 0; t < 2; ++t) {
        if (cpm[t] <= 0) continue;
        // The rate is per frame, so at 60 clicks a minute the mean gap is kSampleRate frames.
        // Summing exponential gaps is what makes the clicks Poisson.
        std::exponential_distribution<double> gap(cpm[t] / (60.0 * kSampleRate));
        for (double f = static_cast<double>(edge) + gap(rng);
             f < static_cast<double>(plan.frames - edge); f += gap(rng)) {
            const auto frame = static_cast<int64_t>(f);
            if (Near(tubes[t], frame, kClickSpacing)) continue;
            // The left tube is filled first and checked against the pairs alone; the right is then
            // checked against the finished left list, which covers both directions.
            if (plan.chanceFree && Near(tubes[1 - t], frame, kChanceGuard)) continue;
            tubes[t].insert(frame);
        }
    }
    out.left.assign(tubes[0].begin(), tubes[0].end());
    out.right.assign(tubes[1].begin(), tubes[1].end());
    return out;
}

int64_t PairsWithin(const std::vector<int64_t>& left, const std::vector<int64_t>& right,
                    int64_t window) {
    int64_t pairs = 0;
    for (int64_t l : left) {
        auto it = std::lower_bound(right.begin(), right.end(), l - window);
        if (it != right.end() && *it <= l + window) ++pairs;
    }
    return pairs;
}

TwoTubeStream::TwoTubeStream(const TwoTubeClicks& clicks, int16_t leftHeight, int16_t rightHeight,
                             uint32_t seed)
    : clicks_(clicks), heights_{leftHeight, rightHeight}, noise_(seed) {}

int16_t TwoTubeStream::Sample(int64_t frame, int channel) {
    const std::vector<int64_t>& list = channel == 0 ? clicks_.left : clicks_.right;
    size_t& c = cursor_[channel];
    while (c < list.size() && list[c] + kClickFrames <= frame) ++c;
    // A cheap generator: noise of ±255 that never nears a threshold.
    noise_ = noise_ * 1664525u + 1013904223u;
    // Takes the top byte, since the low bits of such a generator repeat quickly.
    double v = static_cast<double>(static_cast<int32_t>(noise_ >> 24) - 128) * 2.0;
    // One frame into a click of height 12000 this adds 0.6 * 12000 = 7200 to the noise.
    if (c < list.size() && list[c] <= frame) v += heights_[channel] * kClickShape[frame - list[c]];
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

void TwoTubeStream::Next(CaptureBlock& block, int32_t byteCount) {
    block.byteCount = byteCount;
    for (int32_t b = 0; b + 1 < byteCount; b += 2) {
        // Counts samples of both channels from the start of the stream: byte 6 is sample 3, which
        // is frame 1, right channel.
        const int64_t sample = (bytes_ + b) / 2;
        WriteSample(&block.bytes[static_cast<size_t>(b)],
                    Sample(sample / 2, static_cast<int>(sample % 2)));
    }
    bytes_ += byteCount;
}

}  // namespace vx::test
