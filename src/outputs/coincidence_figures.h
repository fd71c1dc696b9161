#pragma once

#include "engine/coincidence_events.h"

namespace vx {

// What the outputs say of a stretch of two-tube counts beyond the counts themselves.
struct CoincidenceFigures {
    double seconds = 0.0;              // of sound looked at
    double expectedAccidentals = 0.0;  // (2k+1)·R_L·R_R/11025 over the stretch
    int64_t net = 0;                   // coincidences − delayed coincidences
    double netLow = 0.0;               // the exact 95 % interval of the net mean
    double netHigh = 0.0;
};

CoincidenceFigures FiguresOf(const ChannelCounts& counts, int32_t windowFrames);

// Rates per hour of sound; all 0 for a stretch of no sound.
struct CoincidenceRates {
    double left = 0.0;
    double right = 0.0;
    double coincidences = 0.0;
    double net = 0.0;
    double netLow = 0.0;
    double netHigh = 0.0;
};

CoincidenceRates PerHour(const ChannelCounts& counts, int32_t windowFrames);

}  // namespace vx
