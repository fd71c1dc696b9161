#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/summary_fixture.h"
#include "log/cp932_bytes.h"

namespace vx {
namespace {

using namespace std::string_literals;

// The whole log of a measurement: started on 2012-08-15 at 10:00:00 on "Line In (USB Audio)",
// factor 150, target 100, stopped at 10:07:30.
const std::string kExpectedLog =
    "Vextrion ( Tessaquin ) by Pellandor\r\n\r\n< 2012-08-15 >\r\n\0"
    "File name : gc-LineIn(U-100000.txt\r\n\0" VX_HYPHENS43
    "\r\n"
    "  " VX_FACTOR_KEY
    " = 150\r\n"
    "  " VX_TARGET_KEY
    " = 100\r\n"
    "  " VX_DEVICE_KEY
    "Line In (USB Audio)\r\n"
    " " VX_HYPHENS43
    "\r\n\r\n\0"
    "10:00:00" VX_IDEO_SPACE VX_IDEO_SPACE " == 120 130 125 118 122   0.8200" VX_MU
    "Sv/hr \r\n\0"
    "10:00:00" VX_IDEO_SPACE VX_IDEO_SPACE
    " -> 40.00 41.20 39.50 40.10 38.90 40.40 40.00 39.80 40.30 39.80   1.0000" VX_MU
    "Sv/hr \r\n\0"
    "10:05:00     ==   140   100   --   --   --   0.8000" VX_MU
    "Sv/hr \r\n\0"
    "10:06:40     -> 40.00  --   --   --   --   --   --   --   --   --    1.0000" VX_MU
    "Sv/hr \r\n\0"
    "10:07:30    Stop [CPM]    == average = 0.8143" VX_MU
    "Sv/hr\r\n\0"
    "10:07:30    Stop [" VX_FIXED_WORD "] -> average = 1.0000" VX_MU
    "Sv/hr\r\n\0"
    "10:07:30    Start " VX_WAVE_DASH " Stop " VX_UNTIL_TOTAL_COUNT " = 912 ,  " VX_TOTAL_TIME
    "[sec] = 450 \r\n\r\n\r\n\0"s;

// Block numbers (0.1 s each from Start) at which the eleven runs of 100 counts end.
constexpr std::array<int, 11> kRunEnds{400,  812,  1207, 1608, 1997, 2401,
                                       2801, 3199, 3602, 4000, 4400};
constexpr std::array<int, 8> kMinuteCounts{120, 130, 125, 118, 122, 140, 100, 57};
constexpr int kStopBlock = 4500;

class LogExample : public test::MeasureTest {};

TEST_F(LogExample, WholeFileByteForByte) {
    // The example's numbers are not one pulse stream (eleven runs of 100 are more than its 912
    // pulses), so the test plays the detector: minute pulses go to the counts, run pulses to the
    // run bookkeeping, and each block ends with CloseMinute.
    pulsesFeedRuns = false;
    Start(true);
    size_t run = 0;
    int runStart = 0;
    for (int b = 1; b <= kStopBlock; ++b) {
        clock.Advance(100);
        ++meter.state.blocksThisMinute;
        const int inMinute = (b - 1) % kBlocksPerMinute;
        if (inMinute < kMinuteCounts[static_cast<size_t>((b - 1) / kBlocksPerMinute)]) Pulse();
        if (run < kRunEnds.size() && (b - runStart < 100 || b == kRunEnds[run]))
            CountRunPulse(meter);
        if (run < kRunEnds.size() && b == kRunEnds[run]) runStart = kRunEnds[run++];
        CloseMinute(meter);
    }
    ASSERT_EQ(run, kRunEnds.size());
    Stop();

    const std::string actual = test::ReadWholeFile(meter.names.logFilePath);
    EXPECT_EQ(meter.names.logFilePath, folder.Slash() + "gc20120815/gc-LineIn(U-100000.txt");
    EXPECT_EQ(std::count(actual.begin(), actual.end(), '\0'), 10);
    if (actual != kExpectedLog) {
        const auto out = std::filesystem::current_path() / "log_example.actual";
        std::ofstream(out, std::ios::binary) << actual;
        ADD_FAILURE() << "the log differs; it is in " << out;
    }
    EXPECT_EQ(actual, kExpectedLog);
}

}  // namespace
}  // namespace vx
