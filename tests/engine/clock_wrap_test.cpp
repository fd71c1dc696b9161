// The 32-bit millisecond clock wraps every 49.7 days; a measurement running across the wrap keeps
// its runs, averages and totals.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "log/cp932.h"
#include "summary_fixture.h"

namespace vx {
namespace {

class ClockWrap : public test::MeasureTest, public ::testing::WithParamInterface<uint32_t> {
  protected:
    // The log's records as UTF-8 texts.
    std::vector<std::string> Records() {
        std::vector<std::string> records;
        const std::string bytes = test::ReadWholeFile(meter.names.logFilePath);
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\0') continue;
            records.push_back(FromCp932(bytes.substr(start, i - start)));
            start = i + 1;
        }
        return records;
    }
};

TEST_P(ClockWrap, RunsAndTotalsStayRightAcrossTheWrap) {
    clock = ManualClock(GetParam(), LocalTime{2012, 8, 15, 10, 0, 0});
    meter.settings.fixedCountTarget = 10;
    Start();
    // Six minutes with one click per block: ten counts a second, runs of 10 counts of 1 s each.
    for (int b = 0; b < 6 * kBlocksPerMinute; ++b) FeedClicks(1);
    EXPECT_GT(meter.state.pulseInterval, 0.0);
    EXPECT_LT(meter.state.pulseInterval, 0.2);
    const int64_t counted = meter.state.totalCount;
    Stop();

    const std::vector<std::string> records = Records();
    const std::regex tenRuns(R"(-> ((\d+\.\d\d )+)  (\d+\.\d{4})μSv/hr)");
    int tenRunRecords = 0;
    for (const std::string& r : records) {
        std::smatch m;
        if (!std::regex_search(r, m, tenRuns)) continue;
        ++tenRunRecords;
        // The first run waits one block for the detector; every other one lasts 1.00 s.
        const std::string durations = m[1];
        EXPECT_TRUE(std::regex_match(durations, std::regex(R"(((1\.00|1\.10) ){10})"))) << r;
        EXPECT_NEAR(std::stod(m[3]), 4.0, 0.05) << r;  // 600 CPM / 150
    }
    EXPECT_EQ(tenRunRecords, 35);
    ASSERT_FALSE(records.empty());
    const std::string& totals = records.back();
    EXPECT_NE(totals.find("総カウント数 = " + std::to_string(counted) + " ,"), std::string::npos)
        << totals;
    EXPECT_NE(totals.find("総時間[sec] = 360 "), std::string::npos) << totals;
    std::smatch average;
    ASSERT_TRUE(std::regex_search(records[records.size() - 2], average,
                                  std::regex(R"(-> average = (\d+\.\d{4}))")));
    EXPECT_NEAR(std::stod(average[1]), 4.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Starts, ClockWrap,
                         ::testing::Values(1'000'000u,            // no wrap: the same results
                                           0xFFFFFFFFu - 30'000,  // wraps in the fourth run block
                                           0xFFFFFFFFu - 150,     // wraps in the second block
                                           0xFFFFFFFFu));         // wraps at the first block

}  // namespace
}  // namespace vx
