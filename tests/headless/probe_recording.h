#pragma once

#include <string>

#include "spectrum/probe_model.h"

namespace vx::test {

// Writes `seconds` of the modelled probe `model` as a mono 16-bit WAV at the model's rate, a
// tenth of a second at a time. False when it cannot be written.
bool WriteProbeRecording(const std::string& path, const ProbeModel& model, double seconds);

}  // namespace vx::test
