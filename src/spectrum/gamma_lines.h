#pragma once

#include <span>
#include <string>

namespace vx {

struct GammaLine {
    const char* nuclide;
    double energyKeV;
};

// The well-known lines a hobbyist meets: a calibration source, radon's daughters, potassium,
// thorium's end.
std::span<const GammaLine> WellKnownLines();

// The line within `toleranceKeV` of `energyKeV` that is nearest to it; null for none.
const GammaLine* NearestLine(double energyKeV, double toleranceKeV);

}  // namespace vx
