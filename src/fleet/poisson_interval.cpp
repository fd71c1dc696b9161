#include "fleet/poisson_interval.h"

#include <cmath>

namespace vx {

namespace {

// The regularized lower incomplete gamma function P(a, x): a series below a + 1, a continued
// fraction above, each to double precision.
double LowerGammaP(double a, double x) {
    if (x <= 0.0) return 0.0;
    const double logFront = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1.0) {
        double term = 1.0 / a, sum = term;
        for (int n = 1; n < 100000 && std::fabs(term) > std::fabs(sum) * 1e-16; ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return sum * std::exp(logFront);
    }
    const double tiny = 1e-300;
    double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int i = 1; i < 100000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < 1e-16) break;
    }
    return 1.0 - std::exp(logFront) * h;
}

// x with P(a, x) = p, by bisection: P rises monotonically in x.
double GammaQuantile(double a, double p) {
    double lo = 0.0, hi = a + 40.0 * std::sqrt(a) + 100.0;
    for (int i = 0; i < 200 && hi - lo > 1e-12 * (1.0 + hi); ++i) {
        const double mid = 0.5 * (lo + hi);
        (LowerGammaP(a, mid) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

CountInterval PoissonInterval95(int64_t count) {
    if (count < 0) return {};
    const double n = static_cast<double>(count);
    return {count == 0 ? 0.0 : GammaQuantile(n, 0.025), GammaQuantile(n + 1.0, 0.975)};
}

}  // namespace vx
