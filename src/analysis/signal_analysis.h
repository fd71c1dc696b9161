#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/counter_settings.h"
#include "engine/interval_test.h"

namespace vx {

// One input channel before conditioning.
struct ChannelLevels {
    int32_t dc = 0;         // median sample
    double noiseRms = 0.0;  // in the quietest stretches, hum included
    int64_t clipped = 0;    // samples at full scale
    int32_t largest = 0;    // largest excursion from `dc`, either way
};

// Which way clicks first leave the baseline: how many go up, how many down.
struct DepartureVoteCount {
    int64_t up = 0;
    int64_t down = 0;
};

// A run of frames above a level, gaps shorter than a ringing half-period bridged.
struct Excursion {
    int64_t start = 0;  // first frame above the level
    int64_t end = 0;    // last frame above it
    int32_t peak = 0;   // highest value, above the baseline
};

// The settings the analysis proposes, as the options line gives them.
struct ProposedSettings {
    bool inverted = false;
    int16_t dcOffset = 0;
    int32_t threshold = 0;
    PulseShape shape = PulseShape::Pulse;
    double deadTimeMs = 0.0;
};

// What the stream shows, as the detector will see it (after conversion to 11025 Hz).
struct SignalAnalysis {
    double seconds = 0.0;
    ChannelLevels channels[2];
    double humHz = 0.0;  // 50 or 60; 0 when neither stands out
    double humAmplitude = 0.0;

    bool pulsesFound = false;
    std::string noPulsesReason;

    // The detector's view with the proposed polarity and offset.
    int32_t baseline = 0;      // its median
    int32_t noiseCeiling = 0;  // above the baseline: what the noise and hum reach
    double positivePeak = 0.0, negativePeak = 0.0;  // median click height either way
    std::vector<int32_t> heights;                   // each click's peak above the baseline
    std::vector<int64_t> clickFrames;               // where the clicks begin
    double halfHeightMs = 0.0;                      // median time above half its height
    double ringingMs = 0.0;        // how long a click stays above the threshold, ringing included
    int64_t shortGaps = 0;         // gaps under 5 ms from one excursion to the next
    int64_t doublets = 0;          // of those, the ones to a click of full height
    int64_t clippedClicks = 0;     // clicks that reach full scale
    double clicksPerMinute = 0.0;  // of the clicks the plateau stands for, dead time corrected
    double estimatedClicks = 0.0;
    DepartureVoteCount departures;  // which way the clicks first swing

    // The counting plateau: the count, corrected for the dead time each threshold needs,
    // against the threshold.
    struct LadderStep {
        int32_t threshold = 0;
        double corrected = -1.0;  // negative: no dead time settles the count there
        int32_t deadFrames = 0;
    };
    std::vector<LadderStep> ladder;
    bool plateauFound = false;  // false: the proposal is approximate
    bool overHum = false;       // a hum far above the noise, taken out to find the clicks
    bool fromShapes = false;    // the proposal is the clicks' shapes', not the plateau's
    int32_t plateauLow = 0, plateauHigh = 0;

    // A few dozen clicks as the detector sees them, from 1 ms before each begins.
    std::vector<std::vector<int16_t>> traces;
    static constexpr int32_t kTraceLead = 11;

    ProposedSettings proposal;
    int64_t counted = 0;  // the detector's count with the proposal
    double countedPerMinute = 0.0;
    double deadTimeLoss = 0.0;  // fraction of the clicks the dead time hides at this rate

    // The proposal's counts checked as the live check checks them.
    std::vector<int64_t> intervalFrames;
    IntervalFindings intervals;
    double dispersion = 1.0;  // of the counts per second
    double dispersionSpread = 0.0;
};

// The whole analysis of a 11025 Hz 16-bit stereo byte stream, as a device or a recording
// delivers it; `sourceStep` the smallest step of the sound before conversion (256 for 8 bits).
SignalAnalysis AnalyzeSignal(std::span<const uint8_t> stream, int32_t sourceStep = 1);

// The settings record `base` with the proposal applied, as the options would apply it.
CounterSettings WithProposal(CounterSettings base, const ProposedSettings& proposal);

}  // namespace vx
