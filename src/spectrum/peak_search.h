#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "spectrum/gamma_lines.h"
#include "spectrum/spectrum.h"

namespace vx {

// A peak fitted as a Gaussian over a straight background.
struct Peak {
    double centroid = 0;  // channel
    double fwhmChannels = 0;
    double area = 0;  // counts over the background
    double areaError = 0;
    double energyKeV = 0;  // the centroid's energy (its channel when uncalibrated)
    double fwhmKeV = 0;
    double resolutionPercent = 0;     // FWHM over energy, in %
    const GammaLine* line = nullptr;  // a well-known line within one FWHM of it
};

// Fits one peak near `channel` whose sigma is about `sigmaGuess` channels; nothing when the fit
// does not settle on a peak there.
std::optional<Peak> FitPeak(std::span<const double> counts, double channel, double sigmaGuess);

// The peaks of a spectrum: places where the smoothed second difference stands out of its
// noise by `significance` sigmas, each then fitted. Widths are looked for around
// 0.5 sqrt(channel) (a scintillator's, whose FWHM grows as the square root of the energy).
std::vector<Peak> FindPeaks(std::span<const double> counts, const EnergyCalibration& cal,
                            double significance = 5.0);
std::vector<Peak> FindPeaks(const Spectrum& spectrum, double significance = 5.0);

}  // namespace vx
