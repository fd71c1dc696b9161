#include "outputs/poisson_interval.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

namespace {

constexpr double kEpsilon = 1e-16;
constexpr int kMaxTerms = 100000;

// The series of P(a, x), good for x < a + 1.
double SeriesP(double a, double x) {
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n < kMaxTerms; ++n) {
        term *= x / (a + n);
        sum += term;
        if (term < sum * kEpsilon) break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// The continued fraction of Q(a, x) = 1 − P(a, x) (modified Lentz), good for x >= a + 1.
double ContinuedFractionQ(double a, double x) {
    constexpr double kTiny = 1e-300;
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < kMaxTerms; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < kEpsilon) break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

}  // namespace

double RegularizedGammaP(double a, double x) {
    if (x <= 0.0) return 0.0;
    if (x < a + 1.0) return SeriesP(a, x);
    return 1.0 - ContinuedFractionQ(a, x);
}

double InverseRegularizedGammaP(double a, double p) {
    // Bracketed Newton: P is increasing in x, so a step that leaves the bracket is replaced by
    // bisection, and the bracket shrinks every step.
    double lo = 0.0;
    double hi = a + 20.0 * std::sqrt(a) + 20.0;
    while (RegularizedGammaP(a, hi) < p) hi *= 2.0;
    // Wilson–Hilferty: a start within a few per cent for every shape.
    const double z = p < 0.5 ? -std::sqrt(-2.0 * std::log(p)) : std::sqrt(-2.0 * std::log(1 - p));
    double x = a * std::pow(1.0 - 1.0 / (9.0 * a) + z * 0.6 / std::sqrt(9.0 * a), 3.0);
    if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
    const double logGammaA = std::lgamma(a);
    for (int i = 0; i < 200; ++i) {
        const double f = RegularizedGammaP(a, x) - p;
        if (f < 0)
            lo = x;
        else
            hi = x;
        const double density = std::exp((a - 1.0) * std::log(x) - x - logGammaA);
        double next = density > 0 ? x - f / density : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - x) <= 1e-15 * std::max(1.0, x)) return next;
        x = next;
    }
    return x;
}

PoissonInterval GarwoodInterval(int64_t count) {
    PoissonInterval r;
    const auto n = static_cast<double>(std::max<int64_t>(count, 0));
    r.low = n > 0 ? InverseRegularizedGammaP(n, 0.025) : 0.0;
    r.high = InverseRegularizedGammaP(n + 1.0, 0.975);
    return r;
}

std::optional<double> DeadTimeCorrectedCpm(double countsPerMinute, double deadTimeSeconds) {
    const double m = countsPerMinute / 60.0;
    const double busy = m * deadTimeSeconds;
    if (!(busy < 1.0)) return std::nullopt;
    return 60.0 * m / (1.0 - busy);
}

}  // namespace vx
