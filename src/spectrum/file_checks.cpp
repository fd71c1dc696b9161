/*
 * Checks numbers that came from a file before they are used as a spectrum. CountFrom converts a
 * single channel value, while PlausibleRecord passes the foreground, and the background if there
 * is one, through PlausibleSpectrum. The first failed check writes the error and ends the work.
 */
#include "spectrum/file_checks.h"

#include <cmath>

namespace vx {

namespace {

bool PlausibleSpectrum(const Spectrum& s, const char* which, std::string* error) {
    const std::string what = which;
    if (s.counts.empty() || s.counts.size() > kMostChannels) {
        *error =
            what + " has " + std::to_string(s.counts.size()) + " channels (1 to 65536 can be read)";
        return false;
    }
    for (double t : {s.realSeconds, s.liveSeconds}) {
        // NaN compares false with everything, so `t < 0` alone would let it through.
        if (!std::isfinite(t) || t < 0) {
            *error = what + "'s real or live time is not a duration";
            return false;
        }
    }
    for (double c : s.calibration.coefficients) {
        if (!std::isfinite(c)) {
            *error = what + "'s calibration holds something that is not a number";
            return false;
        }
    }
    for (const CalibrationPoint& p : s.calibration.points) {
        if (!std::isfinite(p.channel) || !std::isfinite(p.energyKeV)) {
            *error = what + "'s calibration points hold something that is not a number";
            return false;
        }
    }
    return true;
}

}  // namespace

// The negated comparison also refuses NaN. 3.0 passes and 3.5 fails the floor test; `count` is
// written only on success.
bool CountFrom(double value, uint64_t* count) {
    // 2^53: past it a double no longer holds every whole number.
    if (!(value >= 0) || value > 9007199254740992.0 || value != std::floor(value)) return false;
    *count = static_cast<uint64_t>(value);
    return true;
}

bool PlausibleRecord(const SpectrumRecord& record, std::string* error) {
    // The background's contents are ignored unless the record says it has one.
    return PlausibleSpectrum(record.foreground, "the spectrum", error) &&
           (!record.hasBackground || PlausibleSpectrum(record.background, "the background", error));
}

}  // namespace vx
