#pragma once

#include "engine/meter.h"

namespace vx {

// Closes the minute after 600 blocks (MinuteClosed) and the 5-minute block after five minutes
// (MinuteBlockClosed). Called by the detector at the end of every block while measuring.
void CloseMinute(MeterCore& meter);

}  // namespace vx
