#pragma once

#include <cstdint>
#include <string>

#include "support/two_tubes.h"

namespace vx::test {

// Writes the two tubes' clicks as an 11025 Hz 16-bit stereo WAV, `frames` long (at least
// plan.frames when 0), the pulse heights of `plan`. False when it cannot be written.
bool WriteTwoTubeRecording(const std::string& path, const TwoTubeClicks& clicks,
                           const TwoTubePlan& plan, int64_t frames = 0);

}  // namespace vx::test
