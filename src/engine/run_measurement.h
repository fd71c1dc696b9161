#pragma once

#include <cstdint>

#include "engine/meter.h"

namespace vx {

// The fixed-count run bookkeeping for one pulse while measuring.
void CountRunPulse(Meter& meter);

// Ends a run that lasted more than 200 ms.
void CloseRun(Meter& meter, uint32_t elapsedMs);

}  // namespace vx
