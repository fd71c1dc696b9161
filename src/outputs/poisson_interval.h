#pragma once

#include <cstdint>
#include <optional>

namespace vx {

// The regularized lower incomplete gamma function P(a, x), a > 0, x >= 0.
double RegularizedGammaP(double a, double x);

// The x with P(a, x) = p, for a > 0 and 0 < p < 1: the p-quantile of a gamma distribution of
// shape a (half the chi-square quantile of 2a degrees of freedom).
double InverseRegularizedGammaP(double a, double p);

// The exact (Garwood) 95 % interval of a Poisson mean from one count: ½χ²(0.025; 2N) and
// ½χ²(0.975; 2N + 2), the lower bound 0 for N = 0.
struct PoissonInterval {
    double low = 0.0;
    double high = 0.0;
};
PoissonInterval GarwoodInterval(int64_t count);

// The count rate per minute corrected for a non-paralysable dead time of `deadTimeSeconds`
// after every count: 60·m / (1 − m·τ) with m the counts per second; none when m·τ >= 1.
std::optional<double> DeadTimeCorrectedCpm(double countsPerMinute, double deadTimeSeconds);

}  // namespace vx
