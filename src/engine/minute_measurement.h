#pragma once

#include "engine/meter.h"

namespace vx {

// Closes the minute after 600 blocks and the 5-minute block after five minutes. Called by the
// detector at the end of every block while measuring.
void CloseMinute(Meter& meter);

}  // namespace vx
