#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// A known line: a channel and the energy it stands for.
struct CalibrationPoint {
    double channel = 0;
    double energyKeV = 0;
};

// E(ch) = c0 + c1 ch + c2 ch^2 ..., coefficients lowest order first, with the points they were
// fitted to. No coefficients: uncalibrated (energies are channel numbers).
struct EnergyCalibration {
    std::vector<double> coefficients;
    std::vector<CalibrationPoint> points;
    bool Calibrated() const { return coefficients.size() >= 2; }
};

// One pulse-height spectrum with its times. `startTime` is UTC, "YYYY-MM-DDTHH:MM:SSZ" (empty
// when not known).
struct Spectrum {
    std::vector<uint64_t> counts;
    double realSeconds = 0;
    double liveSeconds = 0;
    std::string startTime;
    EnergyCalibration calibration;
    uint64_t Total() const;
};

// A measurement as it is filed: the spectrum and, when there is one, its background.
struct SpectrumRecord {
    Spectrum foreground;
    bool hasBackground = false;
    Spectrum background;
    std::string deviceName;
};

// The energy at a (fractional) channel; the channel itself when uncalibrated.
double EnergyAt(const EnergyCalibration& cal, double channel);
// The channel of an energy (the root of the polynomial in the spectrum's range); -1 for none.
double ChannelAt(const EnergyCalibration& cal, double energyKeV, double channels);

// Fits the points: 2 give a line, 3 or more a parabola (least squares) unless `order` says 1.
// False with `error` when the points cannot give one (too few, equal channels, energies not
// rising with the channel).
bool FitCalibration(std::vector<CalibrationPoint> points, int order, EnergyCalibration* out,
                    std::string* error);

// "CH1:KEV1,CH2:KEV2[,CH3:KEV3]" as typed on the command line.
bool ParseCalibrationPoints(const std::string& text, std::vector<CalibrationPoint>* points,
                            std::string* error);

}  // namespace vx
