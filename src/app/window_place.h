#pragma once

#include <cstdint>

namespace vx {

// The window of copy k sits at (30·k, 30·k); a number so large that the position would leave
// the X11 coordinate range is held at its edge.
inline int InstancePosition(int instanceNumber) {
    constexpr int64_t kLimit = 30000;
    const int64_t p = 30 * static_cast<int64_t>(instanceNumber);
    return static_cast<int>(p > kLimit ? kLimit : p < -kLimit ? -kLimit : p);
}

}  // namespace vx
