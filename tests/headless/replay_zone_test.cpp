// A replay's times through the real program: each minute read in the machine's zone at its own
// instant (a replay across a change to or from summer time reads as the day did), and a start
// time given with its UTC offset taken as that instant.
#include <gtest/gtest.h>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

// Central European time as a POSIX rule, so no zone database is needed.
const std::string kCentralEurope = "TZ=CET-1CEST,M3.5.0,M10.5.0/3";

struct ZoneCase {
    const char* name;
    std::string zone;
    std::string startTime;
    std::vector<std::string> minuteTimes;  // the data file's time column, minute by minute
};

class ReplayZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ReplayZone, EachMinuteHasItsOwnOffset) {
    const ZoneCase& c = GetParam();
    TempFolder folder;
    const std::string wav = folder / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(wav, 3 * kFramesPerMinute, ClicksPerMinute({20, 20, 20})));
    const ChildResult run = RunChild({kVextrion, "--headless", "--fast", "--input", wav,
                                      "--data-dir", folder.path(), "--start-time", c.startTime},
                                     {c.zone});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> logs = LogFiles(folder.path());
    ASSERT_EQ(logs.size(), 1u);
    const std::string data = logs[0].substr(0, logs[0].size() - 4) + ".csv";
    const std::vector<std::string> rows = Lines(ReadBytes(data));
    ASSERT_EQ(rows.size(), c.minuteTimes.size() + 1) << ReadBytes(data);
    for (size_t i = 0; i < c.minuteTimes.size(); ++i)
        EXPECT_EQ(rows[i + 1].substr(0, rows[i + 1].find(',')), c.minuteTimes[i]) << rows[i + 1];
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplayZone,
    ::testing::Values(ZoneCase{"into_summer_time",
                               kCentralEurope,
                               "2024-03-31 01:58:30",
                               {"2024-03-31T01:59:30+01:00", "2024-03-31T03:00:30+02:00",
                                "2024-03-31T03:01:30+02:00"}},
                      // 02:58:30 happens twice that night: the offset says which.
                      ZoneCase{"out_of_summer_time_first_pass",
                               kCentralEurope,
                               "2024-10-27 02:58:30+02:00",
                               {"2024-10-27T02:59:30+02:00", "2024-10-27T02:00:30+01:00",
                                "2024-10-27T02:01:30+01:00"}},
                      ZoneCase{"out_of_summer_time_second_pass",
                               kCentralEurope,
                               "2024-10-27 02:58:30+01:00",
                               {"2024-10-27T02:59:30+01:00", "2024-10-27T03:00:30+01:00",
                                "2024-10-27T03:01:30+01:00"}},
                      ZoneCase{"offset_read_in_another_zone",
                               "TZ=UTC",
                               "2024-01-15 10:00:00+09:00",
                               {"2024-01-15T01:01:00+00:00", "2024-01-15T01:02:00+00:00",
                                "2024-01-15T01:03:00+00:00"}},
                      ZoneCase{"utc_with_z",
                               "TZ=JST-9",
                               "2024-01-15T10:00:00Z",
                               {"2024-01-15T19:01:00+09:00", "2024-01-15T19:02:00+09:00",
                                "2024-01-15T19:03:00+09:00"}},
                      ZoneCase{"west_of_utc",
                               "TZ=UTC",
                               "2024-01-15 23:59:30-05:00",
                               {"2024-01-16T05:00:30+00:00", "2024-01-16T05:01:30+00:00",
                                "2024-01-16T05:02:30+00:00"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace vx::test
