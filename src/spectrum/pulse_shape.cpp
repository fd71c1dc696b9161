#include "spectrum/pulse_shape.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vx {

namespace {

// A pulse's window reaches back to where the mean is 1 % of its peak and on to where its tail
// is 0.2 %: a tail left of a big pulse would otherwise shift the next one's height.
constexpr double kLeadLevel = 0.01;
constexpr double kTailLevel = 0.002;
constexpr int kRealignRounds = 2;
constexpr double kRealignCorrelation = 0.95;
constexpr double kRealignMisfit = 3.0;

// The mean of the windows on the grid, each placed at its offset and divided by its scale;
// grid point i is (i - peak) / K samples after the peak. Its peak is made 1.
PulseTemplate Average(const std::vector<std::vector<double>>& windows,
                      const std::vector<double>& offsets, const std::vector<double>& scales,
                      int32_t pre, int32_t post, int smoothHalf) {
    const size_t size = static_cast<size_t>((pre + post + 4) * kShapeOversampling + 1);
    const int32_t zero = (pre + 2) * kShapeOversampling;  // the grid point of t = 0
    std::vector<double> sum(size, 0.0);
    std::vector<int32_t> hits(size, 0);
    for (size_t p = 0; p < windows.size(); ++p) {
        if (scales[p] <= 0) continue;
        for (size_t k = 0; k < windows[p].size(); ++k) {
            const double t = static_cast<double>(k) - pre - offsets[p];
            const long at = std::lround(t * kShapeOversampling) + zero;
            if (at < 0 || at >= static_cast<long>(size)) continue;
            sum[static_cast<size_t>(at)] += windows[p][k] / scales[p];
            ++hits[static_cast<size_t>(at)];
        }
    }
    std::vector<double> mean(size, 0.0);
    for (size_t i = 0; i < size; ++i) {
        if (hits[i] > 0) {
            mean[i] = sum[i] / hits[i];
            continue;
        }
        // A grid point no pulse fell on takes the line between its known neighbours.
        size_t a = i, b = i;
        while (a > 0 && hits[a] == 0) --a;
        while (b + 1 < size && hits[b] == 0) ++b;
        if (hits[a] > 0 && hits[b] > 0 && b > a)
            mean[i] = (sum[a] / hits[a]) +
                      ((sum[b] / hits[b]) - (sum[a] / hits[a])) * double(i - a) / double(b - a);
    }
    PulseTemplate shape;
    shape.values.assign(size, 0.0);
    for (size_t i = 0; i < size; ++i) {
        double s = 0;
        int n = 0;
        for (int d = -smoothHalf; d <= smoothHalf; ++d) {
            const long j = static_cast<long>(i) + d;
            if (j < 0 || j >= static_cast<long>(size)) continue;
            s += mean[static_cast<size_t>(j)];
            ++n;
        }
        shape.values[i] = s / n;
    }
    const auto top = std::max_element(shape.values.begin(), shape.values.end());
    if (*top <= 0) return {};
    const double peak = *top;
    for (double& v : shape.values) v /= peak;
    shape.peakIndex = zero;
    shape.preSamples = pre + 1;
    shape.postSamples = post + 1;
    return shape;
}

}  // namespace

double ShapeValue(const PulseTemplate& shape, double t) {
    const double x = t * kShapeOversampling + shape.peakIndex;
    if (x < 0 || x >= static_cast<double>(shape.values.size() - 1)) return 0.0;
    const auto i = static_cast<size_t>(x);
    const double f = x - static_cast<double>(i);
    return shape.values[i] * (1.0 - f) + shape.values[i + 1] * f;
}

double PeakOffset(double before, double at, double after) {
    const double curve = before - 2.0 * at + after;
    if (curve >= 0) return 0.0;
    return std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
}

ShapeMatch MatchShape(const PulseTemplate& shape, std::span<const double> y, int32_t peakPos) {
    ShapeMatch best;
    double bestFit = -1;
    const size_t count = y.size();
    for (int step = -kShapeOversampling; step <= kShapeOversampling; ++step) {
        const double offset = static_cast<double>(step) / kShapeOversampling;
        double sys = 0, sss = 0, ss = 0;
        for (size_t k = 0; k < count; ++k) {
            const double s = ShapeValue(shape, static_cast<double>(k) - peakPos - offset);
            sys += y[k] * s;
            sss += s * s;
            ss += s;
        }
        if (sss <= 0) continue;
        // The part of the pulse's energy the shape explains at this offset.
        const double fit = sys > 0 ? sys * sys / sss : 0.0;
        if (fit > bestFit) {
            bestFit = fit;
            best.offset = offset;
            best.height = sys / sss;
        }
    }
    double sy = 0, syy = 0, ss = 0, sss = 0, sys = 0;
    for (size_t k = 0; k < count; ++k) {
        const double s = ShapeValue(shape, static_cast<double>(k) - peakPos - best.offset);
        sy += y[k];
        syy += y[k] * y[k];
        ss += s;
        sss += s * s;
        sys += y[k] * s;
    }
    const double n = static_cast<double>(count);
    const double cov = sys - sy * ss / n, vy = syy - sy * sy / n, vs = sss - ss * ss / n;
    best.correlation = vy > 0 && vs > 0 ? cov / std::sqrt(vy * vs) : 0.0;
    best.residual = std::max(0.0, syy - 2 * best.height * sys + best.height * best.height * sss);
    return best;
}

ShapeLearner::ShapeLearner(int32_t pre, int32_t post) : pre_(pre), post_(post) {}

double ShapeLearner::Spread(const PulseTemplate& shape, double noiseVariance) const {
    std::vector<double> spreads;
    const int32_t from = pre_ - shape.preSamples, count = shape.preSamples + shape.postSamples + 1;
    for (const auto& w : windows_) {
        if (from < 0 || from + count > static_cast<int32_t>(w.size())) break;
        const ShapeMatch m = MatchShape(
            shape, std::span(w).subspan(static_cast<size_t>(from), count), shape.preSamples);
        if (m.height <= 0) continue;
        spreads.push_back(std::max(0.0, m.residual / count - noiseVariance) /
                          (m.height * m.height));
    }
    if (spreads.empty()) return 0.0;
    std::nth_element(spreads.begin(), spreads.begin() + static_cast<long>(spreads.size() / 2),
                     spreads.end());
    return spreads[spreads.size() / 2];
}

void ShapeLearner::Add(std::span<const double> window, double offset) {
    windows_.emplace_back(window.begin(), window.end());
    offsets_.push_back(offset);
}

PulseTemplate ShapeLearner::Finish(bool negative) const {
    std::vector<double> offsets = offsets_;
    // By area first: unlike the highest sample, it does not depend on where the samples fall.
    std::vector<double> areas;
    for (const auto& w : windows_) areas.push_back(std::accumulate(w.begin(), w.end(), 0.0));
    std::vector<double> scales = areas;
    PulseTemplate shape = Average(windows_, offsets, scales, pre_, post_, kShapeOversampling / 2);
    for (int round = 0; round < kRealignRounds && shape.Ready(); ++round) {
        std::vector<double> misfit(windows_.size(), INFINITY);
        for (size_t p = 0; p < windows_.size(); ++p) {
            const ShapeMatch m = MatchShape(shape, windows_[p], pre_);
            offsets[p] = m.offset;
            if (m.height > 0) misfit[p] = m.residual / (m.height * m.height);
            // A pulse that does not look like the others (a pile-up the isolation missed)
            // is left out: divided by a small fitted height it would outweigh the rest.
            scales[p] = m.correlation >= kRealignCorrelation ? areas[p] : 0.0;
        }
        // So are two pulses within one's rise, which the correlation lets through: their fit
        // leaves far more than the others' does.
        std::vector<double> sorted = misfit;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                         sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (size_t p = 0; p < windows_.size(); ++p)
            if (misfit[p] > kRealignMisfit * median) scales[p] = 0.0;
        shape = Average(windows_, offsets, scales, pre_, post_, kShapeOversampling / 4);
    }
    if (!shape.Ready()) return shape;
    // Trimmed to its lead and tail, with a zero on either side.
    const auto top = std::max_element(shape.values.begin(), shape.values.end());
    const auto peakAt = static_cast<size_t>(top - shape.values.begin());
    size_t first = peakAt, last = peakAt;
    while (first > 0 && shape.values[first - 1] > kLeadLevel) --first;
    while (last + 1 < shape.values.size() && shape.values[last + 1] > kTailLevel) ++last;
    PulseTemplate out;
    out.negative = negative;
    out.pulsesLearnt = Count();
    out.values.push_back(0.0);
    out.values.insert(out.values.end(), shape.values.begin() + static_cast<long>(first),
                      shape.values.begin() + static_cast<long>(last) + 1);
    out.values.push_back(0.0);
    out.peakIndex = static_cast<int32_t>(peakAt - first + 1);
    out.preSamples = (out.peakIndex + kShapeOversampling - 1) / kShapeOversampling;
    out.postSamples =
        (static_cast<int32_t>(out.values.size()) - 1 - out.peakIndex + kShapeOversampling - 1) /
        kShapeOversampling;
    return out;
}

}  // namespace vx
