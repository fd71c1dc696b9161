#include "engine/minute_measurement.h"

namespace vx {

// Seam: the per-minute measurement is not built yet.
void CloseMinute(Meter&) {}

}  // namespace vx
