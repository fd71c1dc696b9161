#pragma once

#include <cstdint>

#include "engine/meter.h"

namespace vx {

inline constexpr int32_t kRunsPerBlock = 10;
// A run that reaches its target this soon or sooner is too short: its block is not recorded.
inline constexpr uint32_t kShortestRunMs = 200;

// The fixed-count run bookkeeping for one pulse while measuring.
void CountRunPulse(MeterCore& meter);

// Ends a run that lasted more than 200 ms.
void CloseRun(MeterCore& meter, uint32_t elapsedMs);

// The dose rate (µSv/h) of runs of `target` counts lasting `meanSeconds` on average.
double RunDose(int32_t target, double meanSeconds, int32_t conversionFactor);

}  // namespace vx
