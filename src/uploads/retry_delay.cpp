/*
 * Maps a failure count to a randomly shortened pause.
 */
#include "uploads/retry_delay.h"

#include <algorithm>

namespace vx {

std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, int failures,
                                     std::mt19937& random) {
    const double first = static_cast<double>(policy.first.count());
    const double longest = static_cast<double>(std::max(policy.longest, policy.first).count());
    double delay = first;
    for (int i = 1; i < failures && delay < longest; ++i) delay *= 2.0;
    delay = std::min(delay, longest);
    // With the defaults, failure 4 doubles 10 s to 80 s and draws from 60 to 80 s; for failure 1
    // low equals delay, so the pause is exactly 10 s.
    const double low = std::max(first, 0.75 * delay);
    std::uniform_real_distribution<double> pick(low, delay);
    return std::chrono::milliseconds(static_cast<int64_t>(low < delay ? pick(random) : delay));
}

}  // namespace vx
