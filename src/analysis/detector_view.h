#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/clock.h"
#include "engine/counter_settings.h"
#include "present/meter.h"

namespace vx {

// What the detector compares with its threshold, frame by frame: the larger of the two
// conditioned samples, for the frames it scans (1102 of each 4410-byte block).
std::vector<int16_t> DetectorView(std::span<const uint8_t> stream, const CounterSettings& settings);

// A meter whose engine runs with nobody listening, its clock standing still, not measuring.
struct UnwatchedMeter {
    explicit UnwatchedMeter(const CounterSettings& settings);
    UnwatchedMeter(const UnwatchedMeter&) = delete;
    UnwatchedMeter& operator=(const UnwatchedMeter&) = delete;

    ManualClock clock{0, LocalTime{}};
    Meter meter;
};

// The pulses the real detector finds in `stream` with `settings`, block by block as a replay
// feeds it, the last block scanned too.
int64_t CountPulses(std::span<const uint8_t> stream, const CounterSettings& settings);

}  // namespace vx
