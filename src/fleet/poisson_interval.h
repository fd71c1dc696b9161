#pragma once

#include <cstdint>

namespace vx {

// The exact (Garwood) 95 % interval of a Poisson count N: ½χ²(0.025; 2N) … ½χ²(0.975; 2N+2),
// with 0 as the lower bound of N = 0.
struct CountInterval {
    double low = 0.0;
    double high = 0.0;
};
CountInterval PoissonInterval95(int64_t count);

}  // namespace vx
