/*
 * Turns the processor's running totals into figures for one minute by keeping the totals of the
 * last close and subtracting them from the present ones. Close gives at most one minute a call, so
 * feeding must stop where SamplesLeft reaches 0.
 */
#include "spectrum/rate_minutes.h"

#include <limits>

namespace vx {

namespace {

PulseTally Less(const PulseTally& a, const PulseTally& b) {
    PulseTally d;
    d.accepted = a.accepted - b.accepted;
    d.pileUp = a.pileUp - b.pileUp;
    d.badShape = a.badShape - b.badShape;
    d.merged = a.merged - b.merged;
    d.clipped = a.clipped - b.clipped;
    d.outOfRange = a.outOfRange - b.outOfRange;
    return d;
}

}  // namespace

int64_t RateMinutes::SamplesLeft(const PulseProcessor& p) const {
    if (p.StartSample() < 0) return std::numeric_limits<int64_t>::max();
    // Counted from the start sample: start 1000, 480000 samples a minute and two minutes closed
    // give 1000 + 3 * 480000 = 1441000.
    const int64_t end = p.StartSample() + (closed_ + 1) * minuteSamples_;
    return end - p.SamplesSeen();
}

std::optional<SpectrumMinute> RateMinutes::Close(const PulseProcessor& p) {
    if (p.StartSample() < 0 || SamplesLeft(p) > 0) return std::nullopt;
    SpectrumMinute m;
    m.number = ++closed_;
    m.realSeconds = static_cast<double>(minuteSamples_) / p.Settings().sampleRate;
    const double live = p.LiveSeconds();
    m.liveSeconds = live - liveBefore_;
    m.tally = Less(p.Tally(), before_);
    liveBefore_ = live;
    m.rateGaps = p.RateGaps() - gapsBefore_;
    gapsBefore_ = p.RateGaps();
    before_ = p.Tally();
    return m;
}

}  // namespace vx
