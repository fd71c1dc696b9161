#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/coincidence_events.h"

namespace vx::test {

// A row of a coincidence file, as read back by the tests that hold a program's figures to it.
struct CoincidenceRow {
    int32_t minute = 0;
    ChannelCounts counts;  // frames: a whole minute's
    double expected = 0.0;
    int64_t net = 0;
    double netLow = 0.0;
    double netHigh = 0.0;
};

// The rows under the header; a missing file or a line that is not ten fields fails the test
// that reads it (and gives what was read so far).
std::vector<CoincidenceRow> ReadCoincidenceRows(const std::string& path);

// The counts of all the rows together.
ChannelCounts TotalOf(const std::vector<CoincidenceRow>& rows);

}  // namespace vx::test
