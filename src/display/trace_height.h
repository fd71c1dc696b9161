#pragma once

#include "engine/counter_settings.h"

namespace vx {

// Height in pixels above the graph's baseline of a closed minute's count (`dose` is the count
// over the conversion factor). Not clamped: the drawing clamps to the image.
int MinuteTraceHeight(GraphUnit unit, int cpmFullScaleIndex, int count, int doseFullScaleIndex,
                      double dose);

// Height of a fixed-count run's CPM equivalent (`dose` is `cpm` over the conversion factor).
int FixedTraceHeight(GraphUnit unit, int cpmFullScaleIndex, double cpm, int doseFullScaleIndex,
                     double dose);

}  // namespace vx
