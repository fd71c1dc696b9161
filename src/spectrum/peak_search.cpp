/*
 * Turns a histogram into a list of fitted peaks in two passes. The first slides a kernel whose
 * width follows the channel over the counts and gives each channel where it fits a score in sigmas
 * of its own noise. The second takes the score's local maxima, fits a Gaussian over a straight
 * line to each, drops weak fits and repeats, then adds energies from the calibration. No state
 * outlives a call; the fit's five parameters are passed along and refined in place.
 */
#include "spectrum/peak_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vx {

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;
constexpr int kParams = 5;  // height, centre, sigma, background at the centre, its slope
using Params = std::array<double, kParams>;

// The background is taken at the distance from the centre, so p[3] is its level under the peak
// itself. A null grad asks for the value alone. Sigma is a divisor and must not be zero: FitPeak
// starts it at 0.8 or more and Fit takes no step to 0.3 or less.
double Model(const Params& p, double x, double* grad) {
    const double d = x - p[1];
    const double g = std::exp(-0.5 * d * d / (p[2] * p[2]));
    if (grad != nullptr) {
        grad[0] = g;
        grad[1] = p[0] * g * d / (p[2] * p[2]);
        grad[2] = p[0] * g * d * d / (p[2] * p[2] * p[2]);
        grad[3] = 1.0;
        grad[4] = d;
    }
    return p[0] * g + p[3] + p[4] * d;
}

// Gauss–Jordan elimination on a matrix whose last column is the right-hand side. The matrix comes
// by value because it is destroyed on the way; false means a column had no usable pivot.
bool Solve(std::array<std::array<double, kParams + 1>, kParams> a, Params* x) {
    for (int c = 0; c < kParams; ++c) {
        int best = c;
        for (int r = c + 1; r < kParams; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[best][c])) best = r;
        if (std::fabs(a[best][c]) < 1e-300) return false;
        std::swap(a[c], a[best]);
        for (int r = 0; r < kParams; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            // Columns left of c are already zero in row c, so the subtraction can start at c.
            for (int k = c; k <= kParams; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < kParams; ++r) (*x)[r] = a[r][kParams] / a[r][r];
    return true;
}

// Weighted least squares by Levenberg–Marquardt over [lo, hi]; the chi-square, or -1.
double Fit(std::span<const double> counts, int lo, int hi, Params* p) {
    double lambda = 1e-3;
    auto chi2 = [&](const Params& q) {
        double s = 0;
        for (int i = lo; i <= hi; ++i) {
            const double r = counts[i] - Model(q, i, nullptr);
            // A count's variance is taken as the count itself, so 100 counts against a model of 90
            // add 100 / 100 = 1. The floor of 1 keeps empty channels from dividing by zero.
            s += r * r / std::max(1.0, counts[i]);
        }
        return s;
    };
    double current = chi2(*p);
    for (int iter = 0; iter < 60; ++iter) {
        std::array<std::array<double, kParams + 1>, kParams> a{};
        for (int i = lo; i <= hi; ++i) {
            double g[kParams];
            const double r = counts[i] - Model(*p, i, g);
            const double w = 1.0 / std::max(1.0, counts[i]);
            for (int j = 0; j < kParams; ++j) {
                for (int k = 0; k < kParams; ++k) a[j][k] += w * g[j] * g[k];
                a[j][kParams] += w * g[j] * r;
            }
        }
        // A large lambda shrinks the step, a small one leaves nearly the plain least-squares step.
        // It falls after each success and grows tenfold after each failure.
        for (int j = 0; j < kParams; ++j) a[j][j] *= 1.0 + lambda;
        Params step{};
        if (!Solve(a, &step)) return -1;
        Params next = *p;
        for (int j = 0; j < kParams; ++j) next[j] += step[j];
        // The model uses sigma only squared, so a step to a negative one is folded back.
        next[2] = std::fabs(next[2]);
        // An infinite chi-square makes a too narrow peak fail like any worse step: p stays as it
        // was and lambda rises.
        const double tried = next[2] > 0.3 ? chi2(next) : INFINITY;
        if (tried < current) {
            const bool settled = current - tried < 1e-6 * current;
            *p = next;
            current = tried;
            lambda = std::max(lambda * 0.3, 1e-9);
            if (settled) break;
        } else {
            lambda *= 10;
            if (lambda > 1e9) break;
        }
    }
    return current;
}

}  // namespace

std::optional<Peak> FitPeak(std::span<const double> counts, double channel, double sigmaGuess) {
    const int size = static_cast<int>(counts.size());
    // With sigma at 0.8 and channel 100 the window is 97 to 103, just wide enough for the check
    // below.
    Params p{0, channel, std::max(0.8, sigmaGuess), 0, 0};
    for (int round = 0; round < 3; ++round) {
        const int lo = std::max(0, static_cast<int>(std::floor(p[1] - 3 * p[2])));
        const int hi = std::min(size - 1, static_cast<int>(std::ceil(p[1] + 3 * p[2])));
        // Seven channels at least for five parameters. Empty counts also end here, with hi at -1,
        // before anything is read.
        if (hi - lo < 6) return std::nullopt;
        if (round == 0) {
            // The background from the window's two ends, the height over it at the centre.
            const double left = counts[lo], right = counts[hi];
            p[4] = (right - left) / (hi - lo);
            // With 20 counts at channel 90, 40 at 110 and the centre at 100, the slope is 1 and
            // the background 30.
            p[3] = left + p[4] * (p[1] - lo);
            const int c = std::clamp(static_cast<int>(std::lround(p[1])), 0, size - 1);
            // A height of zero would make the centre's and sigma's gradients vanish and leave
            // Solve without a pivot.
            p[0] = std::max(1.0, counts[c] - p[3]);
        }
        if (Fit(counts, lo, hi, &p) < 0) return std::nullopt;
        // The fit is free to turn into a dip or to wander off to a neighbour; both are refused
        // before the next round moves the window there.
        if (p[0] <= 0 || p[2] <= 0.3 || p[1] < lo || p[1] > hi) return std::nullopt;
    }
    Peak peak;
    peak.centroid = p[1];
    peak.fwhmChannels = kFwhmPerSigma * p[2];
    peak.area = p[0] * p[2] * std::sqrt(2 * std::numbers::pi);
    double gross = 0;
    // The last fit moved the centre and sigma, so the window is worked out again.
    const int lo = std::max(0, static_cast<int>(std::floor(p[1] - 3 * p[2])));
    const int hi = std::min(size - 1, static_cast<int>(std::ceil(p[1] + 3 * p[2])));
    for (int i = lo; i <= hi; ++i) gross += std::max(0.0, counts[i]);
    // The variance is the gross counts plus the background under the peak: 900 gross with an area
    // of 500 gives sqrt(900 + 400), about 36.
    peak.areaError = std::sqrt(std::max(gross, 1.0) + std::max(gross - peak.area, 0.0));
    return peak;
}

namespace {

void Describe(Peak& peak, const EnergyCalibration& cal) {
    peak.energyKeV = EnergyAt(cal, peak.centroid);
    // Taking the energies at both half-height points uses the calibration's local slope, and a
    // constant offset cancels.
    peak.fwhmKeV = EnergyAt(cal, peak.centroid + 0.5 * peak.fwhmChannels) -
                   EnergyAt(cal, peak.centroid - 0.5 * peak.fwhmChannels);
    peak.resolutionPercent = peak.energyKeV > 0 ? 100.0 * peak.fwhmKeV / peak.energyKeV : 0;
    peak.line = cal.Calibrated() ? NearestLine(peak.energyKeV, peak.fwhmKeV) : nullptr;
}

}  // namespace

std::vector<Peak> FindPeaks(std::span<const double> counts, const EnergyCalibration& cal,
                            double significance) {
    const int size = static_cast<int>(counts.size());
    std::vector<double> score(counts.size(), 0.0);
    std::vector<double> sigmaAt(counts.size(), 1.0);
    for (int c = 0; c < size; ++c) {
        // Channel 400 gives a sigma of 10 and a reach of 30; up to channel 4 sigma stays 1.
        // Channels too near either end for their reach keep a score of 0.
        const double s = std::max(1.0, 0.5 * std::sqrt(static_cast<double>(c)));
        const int reach = static_cast<int>(std::ceil(3 * s));
        if (c - reach < 0 || c + reach >= size) continue;
        // The Gaussian's negative second derivative, its sum made zero: flat and sloping
        // backgrounds give nothing.
        double wsum = 0;
        int n = 0;
        for (int k = -reach; k <= reach; ++k, ++n)
            wsum += (1 - k * k / (s * s)) * std::exp(-0.5 * k * k / (s * s));
        const double mean = wsum / n;
        double d = 0, var = 0;
        for (int k = -reach; k <= reach; ++k) {
            const double w = (1 - k * k / (s * s)) * std::exp(-0.5 * k * k / (s * s)) - mean;
            d += w * counts[c + k];
            var += w * w * std::max(1.0, counts[c + k]);
        }
        score[c] = d / std::sqrt(var);
        sigmaAt[c] = s;
    }
    std::vector<Peak> peaks;
    for (int c = 1; c + 1 < size; ++c) {
        // Equal neighbours both pass, so a flat top is not lost; the repeat is dropped after the
        // fit. Results follow the order of these maxima.
        if (score[c] < significance || score[c] < score[c - 1] || score[c] < score[c + 1]) continue;
        std::optional<Peak> fitted = FitPeak(counts, c, sigmaAt[c]);
        if (!fitted || fitted->area < significance * fitted->areaError) continue;
        // One peak found twice (two neighbouring maxima of the score) is kept once.
        const bool seen = std::any_of(peaks.begin(), peaks.end(), [&](const Peak& p) {
            return std::fabs(p.centroid - fitted->centroid) < 0.5 * p.fwhmChannels;
        });
        if (seen) continue;
        Describe(*fitted, cal);
        peaks.push_back(*fitted);
    }
    return peaks;
}

std::vector<Peak> FindPeaks(const Spectrum& spectrum, double significance) {
    std::vector<double> counts(spectrum.counts.begin(), spectrum.counts.end());
    return FindPeaks(counts, spectrum.calibration, significance);
}

}  // namespace vx
