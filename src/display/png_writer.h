#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.h"

namespace vx {

// A PNG file of the canvas: 8-bit RGB, not filtered, stored in uncompressed deflate blocks (the
// icons are small, and a checked-in encoder stays a page long).
std::vector<uint8_t> EncodePng(const Canvas& canvas);

// Writes EncodePng's bytes; false when the file cannot be written whole.
bool WritePngFile(const Canvas& canvas, const std::string& path);

// Each pixel becomes a `factor` × `factor` square: the icon's larger sizes keep its lines bold.
Canvas ScaleUp(const Canvas& canvas, int factor);

}  // namespace vx
