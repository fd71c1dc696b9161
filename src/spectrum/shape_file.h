#pragma once

#include <cstdint>
#include <string>

#include "spectrum/pulse_shape.h"

namespace vx {

// A learnt pulse shape as a file of its own, so a later run can measure from its first pulse:
// at thousands of pulses a second too few stand alone to learn from, so the shape is learnt
// with the source further away and given to the run at the high rate. JSON, with the sample
// rate it was learnt at (a shape is a shape in samples: it fits no other rate).
std::string ShapeText(const PulseTemplate& shape, int32_t sampleRate);
// False with `error` saying what is wrong: not the format, values that are no shape.
bool ReadShape(const std::string& text, PulseTemplate* shape, int32_t* sampleRate,
               std::string* error);

// Written beside and renamed over, as the spectrum files are.
bool WriteShapeFile(const std::string& path, const PulseTemplate& shape, int32_t sampleRate,
                    std::string* error);
bool ReadShapeFile(const std::string& path, PulseTemplate* shape, int32_t* sampleRate,
                   std::string* error);

}  // namespace vx
