#pragma once

#include <array>
#include <cstdint>

#include "engine/clock.h"
#include "engine/measurement_events.h"

namespace vx {

// Every counter, sum, clock reading and flag of the measurement. The panels' texts are the
// presenter's, the scope's figures the scope's.
struct MeasurementState {
    bool measuring = false;
    int32_t blocksThisMinute = 0;
    // Sound missing inside the open minute, ms (the device layer adds to it).
    uint64_t gapMsThisMinute = 0;
    // Why the next Stop stops; back to Asked after it.
    StopReason stopReason = StopReason::Asked;
    // 64-bit: an idle count, or a long measurement of a hot source, passes 2^31 within days.
    int64_t minuteCount = 0;
    int64_t totalCount = 0;
    int32_t runCount = 0;
    uint32_t lastPulseTime = 0;
    double pulseInterval = 0.0;
    uint32_t runStartTime = 0;
    uint32_t measurementStartTime = 0;
    std::array<int32_t, 5> minuteCounts{};
    int32_t minuteIndex = 0;
    int32_t minutesTotal = 0;
    int64_t minuteCountSum = 0;
    std::array<double, 10> runDurations{};
    int32_t runIndex = 0;
    int32_t runsTotal = 0;
    double runSecondsSum = 0.0;
    bool scaleOver = false;
    // A run of the open block of ten ended while `scaleOver` was set: the block has a place
    // without a duration of its own, so it cannot be reported.
    bool unrecordedRunInBlock = false;
    LocalTime minuteBlockStart;
    LocalTime runBlockStart;
    // Blocks closed since Start (a summary does not reset them): the events' numbers.
    int32_t minuteBlocksClosed = 0;
    int32_t runBlocksClosed = 0;

    // Frames still to skip after a pulse; carried from one block into the next, so a click that
    // straddles a block boundary is counted once.
    int32_t deadCountdown = 0;
};

}  // namespace vx
