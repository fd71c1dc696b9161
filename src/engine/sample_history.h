#pragma once

#include <array>
#include <cstdint>

#include "engine/capture_format.h"
#include "engine/counter_settings.h"

namespace vx {

// The conditioned samples of the last three blocks side by side: older, scanned, newest. The
// layout is read with the byte count of the block processed last.
struct SampleHistory {
    std::array<uint8_t, kHistoryBytes> storage{};
};

// Applies the DC offset and the polarity to the block in place and makes it the newest block of
// the history.
void ConditionBlock(CaptureBlock& block, SampleHistory& history, const CounterSettings& settings);

}  // namespace vx
