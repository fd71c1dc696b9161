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

enum class Tube : int32_t { Left = 0, Right = 1 };

// Scans channel `tube` of `frames` stereo frames from `frames0`, whose first is stream frame
// `firstFrame`: a sample strictly above `threshold` is a pulse unless the dead time of an
// earlier one covers it, and `deadFrames` frames after it are not looked at. Appends each
// pulse's stream frame to `pulses`.
void DetectChannel(const uint8_t* frames0, int32_t frames, Tube tube, int64_t firstFrame,
                   int32_t threshold, int32_t deadFrames, ChannelDetector& detector,
                   std::vector<int64_t>& pulses);

}  // namespace vx
