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

// Block numbers (0.1 s each from Start) at which the eleven runs end.
constexpr std::array<int, 11> kRunEnds{400,  812,  1207, 1608, 1997, 2401,
                                       2801, 3199, 3602, 4000, 4400};
constexpr std::array<int, 8> kMinuteCounts{120, 130, 125, 118, 122, 140, 100, 57};
constexpr int kStopBlock = 4500;

// Which scanned blocks hold a click: every run's end, and the rest of each minute's count in
// the minute's first other blocks.
std::array<bool, kStopBlock + 2> ClickBlocks() {
    std::array<bool, kStopBlock + 2> click{};
    for (int end : kRunEnds) click[static_cast<size_t>(end)] = true;
    for (size_t m = 0; m < kMinuteCounts.size(); ++m) {
        const int first = static_cast<int>(m) * kBlocksPerMinute + 1;
        const int last = std::min(first + kBlocksPerMinute - 1, kStopBlock);
        int left = kMinuteCounts[m];
        for (int b = first; b <= last; ++b) left -= click[static_cast<size_t>(b)] ? 1 : 0;
        for (int b = first; b <= last && left > 0; ++b) {
            if (click[static_cast<size_t>(b)]) continue;
            click[static_cast<size_t>(b)] = true;
            --left;
        }
    }
    return click;
}

class LogExample : public test::MeasureTest {};

TEST_F(LogExample, WholeFileByteForByte) {
    // The example's numbers are made up and are not one pulse stream: eleven runs of 100 counts
    // would be more than its 912 pulses. So the clicks follow the minute counts, each run's
    // target is the number of clicks up to its end, and at the close of the block of ten the
    // factor stands where its target gives the example's dose. The detector finds every click.
    const auto click = ClickBlocks();
    std::array<int, kRunEnds.size()> targets{};
    for (size_t r = 0, b = 1; r < kRunEnds.size(); ++r)
        for (; b <= static_cast<size_t>(kRunEnds[r]); ++b) targets[r] += click[b] ? 1 : 0;
    ASSERT_EQ(targets[9] % 2, 0);
    const auto blockWithClickFor = [&](int scanned) {
        CaptureBlock block;
        block.byteCount = kBlockBytes;
        if (click[static_cast<size_t>(scanned)]) {
            WriteSample(&block.bytes[400], 9000);
            WriteSample(&block.bytes[402], 9000);
        }
        return block;
    };

    // The detector scans a block behind: the block fed before Start is scanned by block 1.
    Feed(blockWithClickFor(1));
    Start(true);
    size_t run = 0;
    meter.settings.fixedCountTarget = targets[0];
    for (int b = 1; b <= kStopBlock; ++b) {
        clock.Advance(100);
        if (run == 9 && b == kRunEnds[9]) meter.settings.conversionFactor = targets[9] * 3 / 2;
        Feed(blockWithClickFor(b + 1));
        if (run < kRunEnds.size() && b == kRunEnds[run]) {
            ++run;
            meter.settings.conversionFactor = 150;
            meter.settings.fixedCountTarget = run < targets.size() ? targets[run] : 100;
        }
    }
    ASSERT_EQ(run, kRunEnds.size());
    ASSERT_EQ(meter.state.runsTotal, 11);
    meter.settings.fixedCountTarget = 100;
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
