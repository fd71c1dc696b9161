#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/interval_test.h"

namespace vx {

// Why the counting looks wrong, as the live check tells it; None when it looks like a tube's.
enum class CountingFault { None, DoubleCounts, Mains, Bursts };

const char* CountingFaultName(CountingFault fault);

// The live check of the counting: the intervals of the recent pulses (the last
// kCheckedIntervals) and the counts of the recent seconds (the last kCheckedSeconds), tested as
// the analysis tests a recording. It never changes a setting; it only says what it sees.
struct CountingCheck {
    static constexpr size_t kCheckedIntervals = 500;
    static constexpr size_t kCheckedSeconds = 600;
    static constexpr size_t kFewestIntervals = 40;
    static constexpr int32_t kBlocksPerCheck = 10;  // one look a second

    int64_t frame = 0;                 // of the stream, at the current block's start
    int64_t lastPulse = -1;            // frame of the last pulse
    int32_t deadFrames = -1;           // the intervals belong to this dead time
    std::deque<int64_t> intervals;     // frames
    std::deque<int64_t> secondCounts;  // pulses per 10 blocks
    int64_t countThisSecond = 0;
    int32_t blocksThisSecond = 0;
    CountingFault fault = CountingFault::None;  // what is being told
    int32_t cleanChecks = 0;                    // looks in a row without a fault, while told
    IntervalFindings last;                      // the latest look
    double dispersion = 1.0;
};

// A change to tell: a fault seen or gone.
struct CountingChange {
    CountingFault fault = CountingFault::None;  // None: the one told before is gone
    CountingFault previous = CountingFault::None;
    std::string text;  // what it looks like and what to do, one line
};

// One scanned block: its pulses' frames (inside the block), its frames and the dead time in
// force. A change of the dead time starts the check over.
std::optional<CountingChange> CheckBlock(CountingCheck& check, const int32_t* pulseFrames,
                                         size_t pulses, int32_t blockFrames, int32_t deadFrames);

}  // namespace vx
