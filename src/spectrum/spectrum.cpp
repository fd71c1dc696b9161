/*
 * Turns typed calibration points into an energy polynomial and maps channels to energies and back
 * with it. ParseCalibrationPoints reads the text into points; FitCalibration sorts and checks
 * them, has SolvePolynomial find the coefficients, and hands out the result only when the curve
 * rises at the steps it samples. EnergyAt evaluates that polynomial, and ChannelAt inverts it by
 * calling EnergyAt repeatedly, so it depends on that rise. Both treat fewer than two coefficients
 * as uncalibrated and return their input unchanged.
 */
#include "spectrum/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace vx {

uint64_t Spectrum::Total() const {
    // The uint64_t start value sets the type of the running sum; a plain 0 would add up in int.
    return std::accumulate(counts.begin(), counts.end(), uint64_t{0});
}

double EnergyAt(const EnergyCalibration& cal, double channel) {
    if (!cal.Calibrated()) return channel;
    double e = 0, power = 1;
    // power holds channel raised to the index of the current coefficient. Coefficients 1, 2, 3 at
    // channel 2 give 1, then 1 + 2*2 = 5, then 5 + 3*4 = 17.
    for (double c : cal.coefficients) {
        e += c * power;
        power *= channel;
    }
    return e;
}

double ChannelAt(const EnergyCalibration& cal, double energyKeV, double channels) {
    if (!cal.Calibrated()) return energyKeV;
    // Bisection over the range: the calibration rises across it (FitCalibration sees to that).
    double lo = -0.5 * channels, hi = 1.5 * channels;
    // An energy beyond either end has no root to close in on. The bracket reaches half a spectrum
    // past both sides (1000 channels: -500 to 1500), so a result may lie outside the real
    // channels.
    if (EnergyAt(cal, lo) > energyKeV || EnergyAt(cal, hi) < energyKeV) return -1;
    // Each pass halves the bracket, so a fixed 100 passes exhaust the precision of a double for
    // ordinary spectrum sizes and no tolerance is needed.
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (EnergyAt(cal, mid) < energyKeV ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

namespace {

// Solves the normal equations of a polynomial fit of degree `degree` (Gauss with pivoting).
bool SolvePolynomial(const std::vector<CalibrationPoint>& pts, int degree, std::vector<double>* c) {
    const int n = degree + 1;
    // One row per equation, with the right-hand side in the extra column n. The points 10:20 and
    // 20:40 with degree 1 give the rows 2, 30 | 60 and 30, 500 | 1000, which solve to c0 = 0 and
    // c1 = 2.
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    for (const CalibrationPoint& p : pts) {
        std::vector<double> powers(2 * n, 1.0);
        for (int k = 1; k < 2 * n; ++k) powers[k] = powers[k - 1] * p.channel;
        for (int r = 0; r < n; ++r) {
            for (int col = 0; col < n; ++col) a[r][col] += powers[r + col];
            a[r][n] += powers[r] * p.energyKeV;
        }
    }
    for (int col = 0; col < n; ++col) {
        // The largest remaining entry of the column becomes the pivot, which keeps the rounding
        // errors of the division small.
        int best = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[best][col])) best = r;
        // A vanishing pivot means that the points do not determine the coefficients; going on
        // would divide by it.
        if (std::fabs(a[best][col]) < 1e-300) return false;
        std::swap(a[col], a[best]);
        // The column is cleared above the pivot as well as below, so only the diagonal is left and
        // the result needs no back substitution.
        for (int r = 0; r < n; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k <= n; ++k) a[r][k] -= f * a[col][k];
        }
    }
    c->resize(n);
    for (int r = 0; r < n; ++r) (*c)[r] = a[r][n] / a[r][r];
    return true;
}

}  // namespace

bool FitCalibration(std::vector<CalibrationPoint> points, int order, EnergyCalibration* out,
                    std::string* error) {
    // Sorting lets the points come in any order and makes the checks of neighbours below cover the
    // whole list. The list is a copy, so the caller's order stays as it was.
    std::sort(
        points.begin(), points.end(),
        [](const CalibrationPoint& a, const CalibrationPoint& b) { return a.channel < b.channel; });
    if (points.size() < 2) {
        *error = "a calibration needs at least 2 points";
        return false;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].channel == points[i - 1].channel) {
            *error = "two calibration points are at the same channel";
            return false;
        }
        if (points[i].energyKeV <= points[i - 1].energyKeV) {
            *error = "the calibration's energies must rise with the channel";
            return false;
        }
    }
    // Two points can fix only a line, whatever the order asks for.
    const int degree = points.size() >= 3 && order != 1 ? 2 : 1;
    EnergyCalibration cal;
    cal.points = points;
    if (!SolvePolynomial(points, degree, &cal.coefficients)) {
        *error = "the calibration points give no polynomial";
        return false;
    }
    // A parabola that turns back inside the spectrum would give two channels one energy.
    const double last = points.back().channel * 1.5 + 16;
    // Samples the curve from channel 0 to half as far again as the last point, plus 16. A last
    // point at channel 1000 gives an end of 1516 and steps of about 5.9 channels.
    for (double ch = 0; ch <= last; ch += last / 256) {
        if (EnergyAt(cal, ch + last / 256) <= EnergyAt(cal, ch)) {
            *error = "the calibration points give a curve that turns back; use 2 points";
            return false;
        }
    }
    *out = cal;
    return true;
}

bool ParseCalibrationPoints(const std::string& text, std::vector<CalibrationPoint>* points,
                            std::string* error) {
    points->clear();
    size_t at = 0;
    // The <= lets a trailing comma or an empty text yield one empty item, which is then refused
    // instead of being passed over. After the last item, at is size + 1 and the loop ends.
    while (at <= text.size()) {
        const size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        const size_t colon = item.find(':');
        char* tail = nullptr;
        CalibrationPoint p;
        // Both sides of the colon must hold something: strtod reads an empty string as 0 and
        // leaves tail at its end, which would look like a good number.
        bool good = colon != std::string::npos && colon > 0 && colon + 1 < item.size();
        if (good) {
            const std::string ch = item.substr(0, colon), kev = item.substr(colon + 1);
            p.channel = std::strtod(ch.c_str(), &tail);
            // The number must use up its whole string, so "12x" is refused. A second colon stays
            // in the energy part and fails there in the same way.
            good = *tail == '\0' && std::isfinite(p.channel) && p.channel >= 0;
            p.energyKeV = std::strtod(kev.c_str(), &tail);
            good = good && *tail == '\0' && std::isfinite(p.energyKeV) && p.energyKeV > 0;
        }
        if (!good) {
            *error = "a calibration point is CHANNEL:KEV, not \"" + item + "\"";
            return false;
        }
        points->push_back(p);
        at = end + 1;
    }
    if (points->size() < 2 || points->size() > 3) {
        *error = "a calibration takes 2 or 3 points, not " + std::to_string(points->size());
        return false;
    }
    return true;
}

}  // namespace vx
