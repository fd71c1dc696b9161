/*
 * Limits how many lines go out: a window runs from the first line spent in it, and refusals add to
 * `held` until TakeHeldLines hands the count over.
 */
#include "fleet/line_budget.h"

namespace vx {

namespace {

void Renew(LineBudget& b, std::chrono::steady_clock::time_point now) {
    // With the defaults, lines at 0, 10, 20 and 30 s go out, one at 40 s is held, and one at 60 s
    // opens a new window.
    if (b.used > 0 && now - b.windowStart < b.window) return;
    b.windowStart = now;
    b.used = 0;
}

}  // namespace

bool SpendLine(LineBudget& b, std::chrono::steady_clock::time_point now) {
    Renew(b, now);
    if (b.used >= b.burst) {
        ++b.held;
        return false;
    }
    if (b.used == 0) b.windowStart = now;
    ++b.used;
    return true;
}

uint64_t TakeHeldLines(LineBudget& b, std::chrono::steady_clock::time_point now) {
    if (b.held == 0 || now - b.windowStart < b.window) return 0;
    const uint64_t held = b.held;
    b.held = 0;
    b.windowStart = now;
    b.used = 1;  // the line that tells of them
    return held;
}

}  // namespace vx
