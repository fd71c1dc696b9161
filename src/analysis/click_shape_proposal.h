#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/signal_analysis.h"
#include "analysis/signal_levels.h"

namespace vx {

// The proposal from the clicks' own shapes with the polarity and offset given (`view` the
// detector's view with them, `noise` its noise and hum, `measured` the stream's levels): a
// threshold between the noise
// and the low clicks, and a dead time from how long lone clicks stay above it, a second click
// told from ringing by its rising again. Right for clean line pulses and speakers whose clicks
// come close behind each other; the count's plateau checks it.
SignalAnalysis ClickShapeAnalysis(std::span<const uint8_t> stream, SignalAnalysis measured,
                                  std::span<const int16_t> view, const ViewNoise& noise,
                                  bool inverted, int16_t dcOffset);

}  // namespace vx
