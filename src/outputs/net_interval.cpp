/*
 * Bounds the difference of two Poisson means by inverting the gamma function for each count and
 * subtracting opposite bounds.
 */
#include "outputs/net_interval.h"

#include <algorithm>
#include <cmath>

namespace vx {

PoissonInterval GarwoodIntervalWithTails(int64_t count, double tail) {
    PoissonInterval r;
    const auto n = static_cast<double>(std::max<int64_t>(count, 0));
    // A count of 0 has no lower quantile (the shape would be 0), so its bound is set to 0.
    r.low = n > 0 ? InverseRegularizedGammaP(n, tail) : 0.0;
    r.high = InverseRegularizedGammaP(n + 1.0, 1.0 - tail);
    return r;
}

PoissonInterval NetInterval(int64_t counted, int64_t background) {
    // √0.95 is about 0.9747, which leaves about 0.0127 in each tail; 0.9747² gives back 0.95.
    const double tail = (1.0 - std::sqrt(0.95)) / 2.0;
    const PoissonInterval c = GarwoodIntervalWithTails(counted, tail);
    const PoissonInterval b = GarwoodIntervalWithTails(background, tail);
    return {c.low - b.high, c.high - b.low};
}

}  // namespace vx
