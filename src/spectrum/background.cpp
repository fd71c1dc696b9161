/*
 * Subtracts a background from a spectrum and sums channel ranges into counts and rates with their
 * errors. SubtractBackground fills a NetSpectrum with a variance for each channel, which the
 * second CountRoi adds up; the first CountRoi works on a raw spectrum. Both finish in Rate, which
 * turns a sum and its variance into the result.
 */
#include "spectrum/background.h"

#include <algorithm>
#include <cmath>

namespace vx {

bool SubtractBackground(const Spectrum& gross, const Spectrum& background, NetSpectrum* out,
                        std::string* error) {
    if (gross.counts.size() != background.counts.size()) {
        *error = "the background has " + std::to_string(background.counts.size()) +
                 " channels, the spectrum " + std::to_string(gross.counts.size());
        return false;
    }
    // Checked before the division below; on either failure `out` is left untouched.
    if (background.liveSeconds <= 0 || gross.liveSeconds <= 0) {
        *error = "a spectrum without live time cannot be scaled";
        return false;
    }
    const double scale = gross.liveSeconds / background.liveSeconds;
    out->net.resize(gross.counts.size());
    out->variance.resize(gross.counts.size());
    out->liveSeconds = gross.liveSeconds;
    for (size_t i = 0; i < gross.counts.size(); ++i) {
        const auto g = static_cast<double>(gross.counts[i]);
        const auto b = static_cast<double>(background.counts[i]);
        out->net[i] = g - b * scale;
        // With 100 s against 400 s the scale is 0.25, so 50 counts over a background of 80 give
        // net 30 and variance 50 + 80 * 0.0625 = 55.
        out->variance[i] = g + b * scale * scale;
    }
    return true;
}

namespace {

RoiCounts Rate(double counts, double variance, double live) {
    RoiCounts r;
    r.counts = counts;
    r.sigma = std::sqrt(std::max(0.0, variance));
    // Without live time the rates keep their default of 0.
    if (live > 0) {
        r.cps = counts / live;
        r.cpsSigma = r.sigma / live;
    }
    return r;
}

}  // namespace

RoiCounts CountRoi(const Spectrum& spectrum, int first, int last) {
    const int size = static_cast<int>(spectrum.counts.size());
    double sum = 0;
    // The range is clipped to the channels that exist; one that lies outside them, or has `first`
    // above `last`, sums to 0.
    for (int i = std::max(0, first); i <= std::min(last, size - 1); ++i)
        sum += static_cast<double>(spectrum.counts[static_cast<size_t>(i)]);
    // For raw counts the variance equals the sum (Poisson): 400 counts have a sigma of 20.
    return Rate(sum, sum, spectrum.liveSeconds);
}

RoiCounts CountRoi(const NetSpectrum& net, int first, int last) {
    const int size = static_cast<int>(net.net.size());
    double sum = 0, var = 0;
    for (int i = std::max(0, first); i <= std::min(last, size - 1); ++i) {
        sum += net.net[static_cast<size_t>(i)];
        var += net.variance[static_cast<size_t>(i)];
    }
    return Rate(sum, var, net.liveSeconds);
}

}  // namespace vx
