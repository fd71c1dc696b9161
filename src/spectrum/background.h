#pragma once

#include <string>
#include <vector>

#include "spectrum/spectrum.h"

namespace vx {

// A spectrum less its background, scaled by live time, with each channel's variance:
// net = G - B t_G/t_B, sigma^2 = G + B (t_G/t_B)^2.
struct NetSpectrum {
    std::vector<double> net;
    std::vector<double> variance;
    double liveSeconds = 0;
};

// False with `error` when the two cannot be compared (channels differ, no live time).
bool SubtractBackground(const Spectrum& gross, const Spectrum& background, NetSpectrum* out,
                        std::string* error);

// The counts in channels [first, last] and their rate over the live time, net of the
// background when one is given.
struct RoiCounts {
    double counts = 0;
    double sigma = 0;
    double cps = 0;
    double cpsSigma = 0;
};
RoiCounts CountRoi(const Spectrum& spectrum, int first, int last);
RoiCounts CountRoi(const NetSpectrum& net, int first, int last);

}  // namespace vx
