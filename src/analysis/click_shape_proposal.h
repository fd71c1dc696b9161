#pragma once

#include <cstdint>
#include <span>

#include "analysis/signal_analysis.h"

namespace vx {

// The proposal from the clicks' own shapes: the polarity with the taller clicks, a threshold
// between the noise and the low clicks, and a dead time from how long lone clicks stay above
// it, a second click told from ringing by its rising again. Right for clean line pulses and
// speakers whose clicks come close behind each other; the count's plateau checks it.
SignalAnalysis ClickShapeAnalysis(std::span<const uint8_t> stream);

}  // namespace vx
