#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/signal_analysis.h"

namespace vx {

// Levels of one channel (0 left, 1 right) of a 16-bit stereo byte stream.
ChannelLevels MeasureChannel(std::span<const uint8_t> stream, int channel);

struct SampleRange {
    int32_t lowest = 0;
    int32_t highest = 0;
};
SampleRange ChannelRange(std::span<const uint8_t> stream, int channel);

struct Hum {
    double hz = 0.0;  // 0: none stands out
    double amplitude = 0.0;
};

// Mains hum at 50 or 60 Hz on either channel, pulses clipped off first so they do not count.
Hum MeasureHum(std::span<const uint8_t> stream, const ChannelLevels (&channels)[2]);

struct ViewNoise {
    int32_t baseline = 0;  // median of the view
    int32_t ceiling = 0;   // how far above it the noise and hum reach between the clicks
    // With a hum: the view without it (about the same baseline), and how far the noise alone
    // reaches in that; otherwise empty and `ceiling`.
    std::vector<int16_t> withoutHum;
    int32_t humlessCeiling = 0;
};

// The noise of the detector's view, from its quietest hundredths of a second. A hum is no
// Gaussian noise: it is taken out before the noise's spread is measured, and its crests added.
// With the hum ten times the noise left without it, or `quietWithoutHum`: the quiet stretches
// are told with the hum out too (such a hum makes a stretch holding a small click as loud as
// any), and the view without it is kept.
ViewNoise MeasureViewNoise(std::span<const int16_t> view, const Hum& hum = {},
                           bool quietWithoutHum = false);

// Runs of frames more than `level` above `baseline`; gaps of up to 8 frames (0.7 ms, half a
// period of ringing at 700 Hz and up) are bridged.
std::vector<Excursion> FindExcursions(std::span<const int16_t> view, int32_t baseline,
                                      int32_t level);

// The stream's seconds, channels and hum into `a`, its lowest and highest sample and the hum;
// false (with the reason in `a`) when it is too short to analyse.
bool MeasureStream(std::span<const uint8_t> stream, SignalAnalysis& a, int32_t& lowest,
                   int32_t& highest, Hum& hum);

// Which way the clicks first leave the baseline, counted over the clicks that stand well out of
// the noise on either channel: ringing swings both ways later, the first swing tells.
using DepartureVote = DepartureVoteCount;
DepartureVote VoteFirstDeparture(std::span<const uint8_t> stream,
                                 const ChannelLevels (&channels)[2], const Hum& hum = {});

}  // namespace vx
