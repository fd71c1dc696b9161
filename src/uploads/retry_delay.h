#pragma once

#include <chrono>
#include <random>

namespace vx {

// Back-off after failures: doubling from `first`, never past `longest`.
struct RetryPolicy {
    std::chrono::milliseconds first{10'000};
    std::chrono::milliseconds longest{600'000};
};

// The pause after the `failures`-th failure in a row (1, 2, ...): the doubled delay with up to a
// quarter taken off at random, so counters that lost the same server do not come back together;
// always within [first, longest].
std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, int failures, std::mt19937& random);

}  // namespace vx
