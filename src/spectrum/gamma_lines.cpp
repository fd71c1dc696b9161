/*
 * Holds a fixed table of gamma lines and searches it for the one nearest to an energy.
 */
#include "spectrum/gamma_lines.h"

#include <cmath>

namespace vx {

namespace {

constexpr GammaLine kLines[] = {
    {"Am-241", 59.5}, {"Pb-214", 351.9},  {"Bi-214", 609.3},  {"Cs-137", 661.7},
    {"K-40", 1460.8}, {"Bi-214", 1764.5}, {"Tl-208", 2614.5},
};

}  // namespace

std::span<const GammaLine> WellKnownLines() {
    return kLines;
}

const GammaLine* NearestLine(double energyKeV, double toleranceKeV) {
    const GammaLine* best = nullptr;
    for (const GammaLine& l : kLines) {
        const double d = std::fabs(l.energyKeV - energyKeV);
        // The tolerance is inclusive, and on a tie the earlier entry stays. For 640 keV within 50,
        // 609.3 is replaced by the closer 661.7.
        if (d <= toleranceKeV && (best == nullptr || d < std::fabs(best->energyKeV - energyKeV)))
            best = &l;
    }
    return best;
}

}  // namespace vx
