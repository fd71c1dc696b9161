#pragma once

#include <cstdint>

#include "outputs/poisson_interval.h"

namespace vx {

// The exact 95 % interval of the net mean μ₁ − μ₂ from two independent Poisson counts (the
// coincidences and the delayed coincidences of the same sound). A difference of two Poisson
// means has no exact pivot, so it is built from exact parts: Garwood intervals at √0.95 each
// cover both means together with a probability of at least 0.95 (they are independent), and
// every pair of means inside them has its difference in [low₁ − high₂, high₁ − low₂]. The
// coverage is thus at least 95 % for every pair of means, never less, with no approximation;
// the bounds may be below 0 (a net that the counts cannot tell from none).
PoissonInterval NetInterval(int64_t counted, int64_t background);

// The Garwood interval with `tail` in each tail: ½χ²(tail; 2N) and ½χ²(1 − tail; 2N + 2).
PoissonInterval GarwoodIntervalWithTails(int64_t count, double tail);

}  // namespace vx
