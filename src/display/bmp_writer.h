#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.h"

namespace vx {

// A Windows bitmap file of the canvas: 4 bits per pixel with the standard 16-colour palette
// when every pixel is one of its colours, otherwise 24 bits per pixel.
std::vector<uint8_t> EncodeBmp(const Canvas& canvas);

// Writes EncodeBmp's bytes; false when the file cannot be written whole.
bool WriteBmpFile(const Canvas& canvas, const std::string& path);

}  // namespace vx
