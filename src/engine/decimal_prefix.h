#pragma once

#include <cstdint>
#include <string_view>

namespace vx {

// Leading blanks, an optional sign, digits up to the first other character; no digits give 0.
// Wraps like 32-bit arithmetic instead of overflowing.
int32_t ReadDecimalPrefix(std::string_view text);

}  // namespace vx
