#pragma once

#include <string_view>

#include "engine/meter.h"

namespace vx {

// Closes the books at Stop or ReStart: the open blocks as partial blocks, the averages since
// Start or ReStart and the totals, on the panels, in the history boxes and in the log; then the
// clocks and block start times start again. `word` is "Stop" or "Break".
void WriteSummary(Meter& meter, std::string_view word);

}  // namespace vx
