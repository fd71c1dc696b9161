/*
 * Turns a count, a CPM value or a dose rate into a pixel height for the chosen graph unit and full
 * scale. Dose heights take one factor from a table and are rounded; CPM heights follow the full
 * scale, in integer arithmetic for closed minutes and in floating point for fixed-count runs.
 */
#include "display/trace_height.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/pulse_detector.h"

namespace vx {

namespace {

// Pixels per µSv/h for the four dose full scales (0.20, 1.00, 2.00, 10.0 on 200 pixels).
constexpr double kDoseScale[4] = {1000.0, 200.0, 100.0, 20.0};

// An index outside 0 .. 3 takes the nearest scale, which keeps the table lookups within their four
// entries.
int ClampIndex(int index) {
    return std::clamp(index, 0, 3);
}

// Half a pixel before truncation rounds to nearest: dose 0.123 at scale 200 is 24.6, so 25.
int Rounded(double value) {
    return TruncToInt(value + 0.5);
}

// Multiplied in 64 bits, because a huge count times 10 would overflow a signed int, which is
// undefined.
int SaturatedProduct(int count, int factor) {
    const int64_t v = static_cast<int64_t>(count) * factor;
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int MinuteTraceHeight(GraphUnit unit, int cpmFullScaleIndex, int count, int doseFullScaleIndex,
                      double dose) {
    if (unit == GraphUnit::DoseRate)
        return Rounded(dose * kDoseScale[ClampIndex(doseFullScaleIndex)]);
    switch (ClampIndex(cpmFullScaleIndex)) {
        case 0:
            return SaturatedProduct(count, 10);
        case 1:
            return SaturatedProduct(count, 2);
        case 2:
            return count;
        default:
            // Integer division drops the rest: 9 counts give 1 pixel, where the fixed-count trace
            // rounds 1.8 up to 2.
            return count / 5;
    }
}

int FixedTraceHeight(GraphUnit unit, int cpmFullScaleIndex, double cpm, int doseFullScaleIndex,
                     double dose) {
    if (unit == GraphUnit::DoseRate)
        return Rounded(dose * kDoseScale[ClampIndex(doseFullScaleIndex)]);
    switch (ClampIndex(cpmFullScaleIndex)) {
        case 0:
            return Rounded(cpm * 10.0);
        case 1:
            return Rounded(cpm * 2.0);
        // The 200 CPM scale truncates without the half-pixel rounding of the others.
        case 2:
            return TruncToInt(cpm);
        default:
            return Rounded(cpm * 0.2);
    }
}

}  // namespace vx
