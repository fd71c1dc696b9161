#pragma once

#include <array>
#include <cstdint>

#include "engine/capture_format.h"
#include "engine/counter_settings.h"
#include "engine/high_pass.h"

namespace vx {

// The conditioned samples of the last three blocks side by side: older, scanned, newest. The
// layout is read with the byte count of the block processed last.
struct SampleHistory {
    std::array<uint8_t, kHistoryBytes> storage{};
    // Bytes stored since the history was made (with the device's buffers): where each block
    // stands in the device's stream, so a reader can tell a left sample from a right one.
    int64_t bytesStored = 0;
    // The high-pass's memory: a new history starts it afresh, as counting starts afresh.
    HighPassState highPass;
};

// One sample conditioned: the offset first, then the inversion, both in 16-bit two's
// complement (the sum wraps, and the negation of -32768 stays -32768).
inline int16_t ConditionedSample(int16_t sample, int16_t dcOffset, bool inverted) {
    auto v = static_cast<uint16_t>(static_cast<uint16_t>(sample) + static_cast<uint16_t>(dcOffset));
    if (inverted) v = static_cast<uint16_t>(0u - v);
    return static_cast<int16_t>(v);
}

// Applies the high-pass (when one is set), the DC offset and the polarity to the block in place and
// makes it the newest block of the history.
void ConditionBlock(CaptureBlock& block, SampleHistory& history, const DetectorSettings& settings);

}  // namespace vx
