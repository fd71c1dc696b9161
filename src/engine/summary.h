#pragma once

#include "engine/meter.h"

namespace vx {

// Closes the books at Stop or ReStart: the open blocks as partial blocks, the averages since
// Start or ReStart and the totals, published as SummaryWritten; then the clocks and block start
// times start again. `measuring`: a measurement was running.
void WriteSummary(MeterCore& meter, SummaryKind kind, bool measuring);

}  // namespace vx
