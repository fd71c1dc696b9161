#pragma once

#include <chrono>
#include <cstdint>

namespace vx {

// At most `burst` lines in any `window`: a link that flaps every second says so a few times a
// minute, not twice a second for ever. The lines held back are counted for the next one.
struct LineBudget {
    int burst = 4;
    std::chrono::seconds window{60};
    std::chrono::steady_clock::time_point windowStart{};
    int used = 0;
    uint64_t held = 0;
};

// True when a line may go out at `now`; false when it is held back (and counted).
bool SpendLine(LineBudget& budget, std::chrono::steady_clock::time_point now);

// The lines held back once their window is over, and the count starts again; 0 before that.
uint64_t TakeHeldLines(LineBudget& budget, std::chrono::steady_clock::time_point now);

}  // namespace vx
