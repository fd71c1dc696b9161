#pragma once

#include <cstdint>

#include "engine/meter.h"

namespace vx {

// Per-block quantities of the detector, from the settings and the block length.
struct DetectorSpans {
    int32_t deadFrames = 0;
    int32_t frames = 0;
};

DetectorSpans ComputeSpans(const DetectorSettings& settings, int32_t byteCount);

// Scans the middle block of the history for pulses above `threshold` (strictly, either channel),
// with the dead time after each; drives the scope and, while measuring, the fixed-count and
// per-minute measurements; publishes BlockScanned before the minute is looked at.
void DetectPulses(MeterCore& meter, int32_t threshold);

// Truncates toward zero into the int range; NaN gives 0.
int32_t TruncToInt(double value);

}  // namespace vx
