#pragma once

#include <optional>

#include "engine/measurement_events.h"

namespace vx {

// What the data file and the events say of a closed minute beyond its count.
struct MinuteFigures {
    double cpm = 0.0;
    double cpmLow = 0.0;  // the exact 95 % interval of the count, as counts per minute
    double cpmHigh = 0.0;
    std::optional<double> cpmDeadTimeCorrected;  // none when the dead time fills the minute
    double usvH = 0.0;                           // the three cpm figures over the conversion factor
    double usvHLow = 0.0;
    double usvHHigh = 0.0;
};

MinuteFigures FiguresOf(const MinuteClosed& minute);

}  // namespace vx
