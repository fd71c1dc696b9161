#pragma once

#include <cstdint>
#include <vector>

namespace vx {

// One tube's detector beside the meter's: the same strict threshold and the same dead time,
// looking at one channel's samples alone.
struct ChannelDetector {
    // Frames still to skip after a pulse; carried from one block into the next, so a click
    // that straddles a block border is one pulse.
    int32_t deadCountdown = 0;
};

// Scans `frames` samples of one channel spaced one frame (4 bytes) apart from `first`, whose
// first is stream frame `firstFrame`: a sample strictly above `threshold` is a pulse unless
// the dead time of an earlier one covers it, and `deadFrames` frames after it are not looked
// at. Appends each pulse's stream frame to `pulses`.
void DetectChannel(const uint8_t* first, int32_t frames, int64_t firstFrame, int32_t threshold,
                   int32_t deadFrames, ChannelDetector& detector, std::vector<int64_t>& pulses);

}  // namespace vx
