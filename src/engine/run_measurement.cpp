#include "engine/run_measurement.h"

namespace vx {

// Seam: the fixed-count measurement is not built yet; only the run's count advances.
void CountRunPulse(Meter& meter) { meter.state.runCount += 1; }

void CloseRun(Meter&, uint32_t) {}

}  // namespace vx
