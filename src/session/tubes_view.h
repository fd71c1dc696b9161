#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/coincidence_events.h"
#include "outputs/coincidence_figures.h"

namespace vx {

// One closed minute of the two tubes as the window's panel keeps it.
struct TubesMinute {
    int32_t number = 0;           // the meter's minute number
    int64_t closedAt = 0;         // UTC seconds of the minute's close
    ChannelCounts counts;         // of the minute, as its row of the coincidence file
    CoincidenceRates rates;       // the minute's, per hour
    CoincidenceRates sinceStart;  // per hour since Start, this minute included
};

// What the window's two-tube panel shows: the measurement's minutes since Start, oldest first.
struct TubesView {
    bool started = false;    // a measurement began since the window opened
    bool measuring = false;  // and has not stopped
    LocalTime startedAt;
    int32_t windowFrames = 1;
    int32_t delayFrames = 0;
    int32_t leftThreshold = 0;
    int32_t rightThreshold = 0;
    ChannelCounts sinceStart;
    std::vector<TubesMinute> minutes;
};

// Start (or ReStart): a new measurement, nothing of the last one kept.
void BeginTubes(TubesView& view, const CoincidenceStarted& e);
void AddTubesMinute(TubesView& view, const CoincidenceMinute& e);
void EndTubes(TubesView& view);

// A line of the panel's table: what it counts, the last minute's rate and the rate since Start,
// both per hour.
struct TubesRow {
    std::string name;
    std::string lastMinute;
    std::string sinceStart;
};
// Left, right, coincident, by chance, net, the net's interval.
inline constexpr size_t kTubesRows = 6;

std::array<TubesRow, kTubesRows> TubesRows(const TubesView& view);
// "Measuring since 2012-08-15 10:00:00, 3 minutes; window ±1 frame, right delayed 50.0 ms".
std::string TubesHeading(const TubesView& view);
// The counts since Start under the rates, the chance coincidences measured and expected, and the
// tubes' thresholds.
std::string TubesCountsLine(const TubesView& view);

}  // namespace vx
