#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vx {

// The mean pulse, learnt from clean pulses aligned at their peak: values on a grid of
// 1/kShapeOversampling of a sample, its peak 1 at `peakIndex`, reaching `preSamples` before
// the peak and `postSamples` after it (where it stays over 1 % of its peak).
inline constexpr int32_t kShapeOversampling = 16;

struct PulseTemplate {
    std::vector<double> values;
    int32_t peakIndex = 0;
    int32_t preSamples = 0;
    int32_t postSamples = 0;
    int32_t pulsesLearnt = 0;
    bool negative = false;  // the probe's pulses go below the baseline
    // What a clean pulse leaves over its fit, per sample: the noise, and the shape's own spread
    // as a share of the height squared (the median over the pulses learnt).
    double noiseVariance = 0;
    double spread = 0;
    bool Ready() const { return !values.empty(); }
};

// The shape's value `t` samples after its peak (linear between grid points, 0 outside).
double ShapeValue(const PulseTemplate& shape, double t);

// Where the highest of three samples around a peak really lies, from -0.5 to 0.5 of a sample
// after the middle one (the top of the parabola through them).
double PeakOffset(double before, double at, double after);

// A pulse laid over the shape: where its peak lies (samples after the peak sample), the height
// that fits it best (least squares: the matched filter) and how well its shape matches.
struct ShapeMatch {
    double offset = 0;
    double height = 0;
    double correlation = 0;
    double residual = 0;  // the sum of squares the fit leaves
};

// Matches `y` (the samples less their baseline, the peak sample at `peakPos`) over offsets of
// up to a sample either way, in steps of the grid.
ShapeMatch MatchShape(const PulseTemplate& shape, std::span<const double> y, int32_t peakPos);

// Gathers pulses over a window of `pre` samples before and `post` after their peak sample.
class ShapeLearner {
  public:
    ShapeLearner(int32_t pre, int32_t post);
    // `window`: the pulse's samples less its baseline, polarity made positive, pre + 1 + post
    // of them, the peak sample at `pre`; `offset`: PeakOffset of the peak.
    void Add(std::span<const double> window, double offset);
    int32_t Count() const { return static_cast<int32_t>(windows_.size()); }
    // The mean, normalised and trimmed to its lead (1 %) and tail (0.2 %): each pulse scaled
    // by its area, first aligned at the parabola's top, then twice more at its best fit to the
    // mean before.
    PulseTemplate Finish(bool negative) const;
    // The shape's spread over the pulses learnt, given the noise (see PulseTemplate::spread).
    double Spread(const PulseTemplate& shape, double noiseVariance) const;

  private:
    int32_t pre_;
    int32_t post_;
    std::vector<std::vector<double>> windows_;
    std::vector<double> offsets_;
};

}  // namespace vx
