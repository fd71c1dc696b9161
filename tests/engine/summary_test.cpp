/*
 * Checks what Stop and ReStart do when they end a measurement: the closing lines in the panels and
 * history boxes, the log records and the state they reset. Minute pulses and run pulses are fed
 * separately, so each kind can have its own numbers, but both move the same clock and their times
 * add up. An ending logs the minute average, the run average and the totals, and puts a partial
 * record first for an open block that has values to report. Records closes the log, so a test
 * calls it after the ending.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/summary_fixture.h"
#include "log/cp932.h"
#include "support/file_size_limit.h"

namespace vx {
namespace {

using test::kHistoryHeader;
using test::MeasureTest;

// The records written after the header, split at their zero bytes, as UTF-8.
std::vector<std::string> RecordsAfterHeader(const std::string& file) {
    std::vector<std::string> records;
    size_t from = 0;
    for (size_t zero = file.find('\0'); zero != std::string::npos; zero = file.find('\0', from)) {
        records.push_back(FromCp932(file.substr(from, zero - from)));
        from = zero + 1;
    }
    EXPECT_EQ(from, file.size()) << "bytes after the last zero";
    EXPECT_GE(records.size(), 3u);
    records.erase(records.begin(), records.begin() + std::min<size_t>(3, records.size()));
    return records;
}

class SummaryTest : public MeasureTest {
  protected:
    SummaryTest() { pulsesFeedRuns = false; }
    void Minutes(std::initializer_list<int> counts) {
        for (int c : counts) Minute(c);
    }
    // Runs of the current target lasting `seconds` each, without minute pulses.
    void Runs(std::initializer_list<double> seconds) {
        // Calls CountRunPulse without the counting that Pulse does, so these pulses are missing
        // from the total count. The clock moves on, but no minute closes.
        for (double s : seconds) {
            for (int i = 1; i < meter.settings.fixedCountTarget; ++i) CountRunPulse(meter);
            clock.Advance(static_cast<uint32_t>(s * 1000 + 0.5));
            CountRunPulse(meter);
        }
    }
    std::vector<std::string> Records() {
        log().Close();
        return RecordsAfterHeader(test::ReadWholeFile(meter.names.logFilePath));
    }
};

// The full block gives 615 / 5 = 123 CPM, or 0.8200 at the factor 150, and the open one 240 / 2 =
// 120, or 0.8000. The total average is taken over all seven minutes, 855 / 7 / 150 = 0.8143, not
// over the two block averages.
TEST_F(SummaryTest, StopAfterSevenMinutesReportsThePartialBlock) {
    Start(true);
    Minutes({120, 130, 125, 118, 122, 140, 100});
    Stop();
    EXPECT_EQ(Text(Control::MinuteListPanel),
              "1      140      0.9333\n2      100      0.6667\n"
              "Stop-------------\n  2[min] av.= 120.0 [cpm]\n  0.8000 [μSv/hr]\n");
    EXPECT_EQ(
        Text(Control::MinuteHistoryBox),
        std::string(kHistoryHeader) +
            "10:00:00      0.8200\r\n"
            "10:05:00      0.8000\r\n"
            "-----------------<Stop>\r\ntotal ave.= 0.8143μSv/hr\r\n---------------------\r\n\r\n");
    const auto records = Records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1], "10:05:00     ==   140   100   --   --   --   0.8000μSv/hr \r\n");
    EXPECT_EQ(records[2], "10:07:00    Stop [CPM]    == average = 0.8143μSv/hr\r\n");
}

// Ten runs and five minutes are full blocks, so nothing is left open and each panel gets its Stop
// line without a partial average. The history box still gets the average of the whole measurement.
TEST_F(SummaryTest, StopRightAfterBlocksClosed) {
    Start();
    Runs({10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
    Minutes({120, 130, 125, 118, 122});
    Stop();
    const std::string& minutes = Text(Control::MinuteListPanel);
    EXPECT_EQ(minutes.substr(0, 23), "1      120      0.8000\n");
    const std::string tail = "  0.8200 [μSv/hr]\nStop-------------\n";
    EXPECT_EQ(minutes.substr(minutes.size() - tail.size()), tail);
    EXPECT_EQ(Text(Control::RunListPanel), "Stop------------------\n");
    EXPECT_EQ(Text(Control::RunHistoryBox),
              std::string(kHistoryHeader) +
                  "10:00:00      4.0000\r\n"
                  "--------------<Stop>\r\ntotal ave.= 4.0000μSv/hr\r\n---------------\r\n\r\n");
}

// The average is pulses over time, 300 in 90 s or 200.0 CPM; the mean of the three rates would
// show 200.1. In the record `--` fills the seven places without a run.
TEST_F(SummaryTest, PartialBlockOfThreeRuns) {
    Start(true);
    Runs({30, 31, 29});
    Stop();
    EXPECT_EQ(Text(Control::RunListPanel),
              " 30.00     ( 200.0 )    1.3333\r\n 31.00     ( 193.5 )    1.2903\r\n"
              " 29.00     ( 206.9 )    1.3793\r\n"
              "Stop------------------\n  3[-] av.= 200.0 [cpm]\n  1.3333 [μSv/hr]\n");
    EXPECT_EQ(Text(Control::RunHistoryBox),
              std::string(kHistoryHeader) +
                  "10:00:00      1.3333\r\n"
                  "--------------<Stop>\r\ntotal ave.= 1.3333μSv/hr\r\n---------------\r\n\r\n");
    const auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0],
              "10:00:00     -> 30.00 31.00 29.00  --   --   --   --   --   --   --    "
              "1.3333μSv/hr \r\n");
    EXPECT_EQ(records[2], "10:01:30    Stop [定確度] -> average = 1.3333μSv/hr\r\n");
}

// The open block has three finished runs but only two recorded ones, so neither a partial average
// nor a partial record is written. The total average is 1200 pulses in 140 s, 514.3 CPM or 3.4286.
TEST_F(SummaryTest, SpoiledOpenBlockIsReportedWithoutValues) {
    Start(true);
    Runs({10, 10, 10, 10, 10, 10, 10, 10, 10, 10});  // a recorded block leaves 10 s durations
    Runs({20, 20});
    Runs({0.1});  // too short: spoils the block
    clock.Advance(200);
    CountRunPulse(meter);  // the spoiled run ends, unrecorded
    ASSERT_EQ(meter.state.runIndex, 3);
    ASSERT_TRUE(meter.state.scaleOver);
    const std::string history = Text(Control::RunHistoryBox);
    ReStart();
    EXPECT_EQ(Text(Control::RunListPanel),
              " 20.00     ( 300.0 )    2.0000\r\n"
              " 20.00     ( 300.0 )    2.0000\r\n"
              "Break------------------\n");
    // The total average still holds the runs that were recorded: 12 runs in 140 s.
    EXPECT_EQ(
        Text(Control::RunHistoryBox),
        history + "--------------<Break>\r\ntotal ave.= 3.4286μSv/hr\r\n---------------\r\n\r\n");
    const auto records = Records();
    ASSERT_EQ(records.size(), 4u);  // the 10-run record, then no partial record
    EXPECT_NE(records[0].find("->"), std::string::npos);
    EXPECT_NE(records[1].find("[CPM]"), std::string::npos);
    EXPECT_EQ(records[2], "10:02:20    Break [定確度] -> average = 3.4286μSv/hr\r\n");
}

// As in the test before, runIndex is 3 and scaleOver is set at the ending, so these two values
// cannot tell the cases apart. Here all three finished runs were recorded and just the unfinished
// fourth is too short, so the partial average and its record must still be written.
TEST_F(SummaryTest, AShortRunStillInProgressLeavesTheRecordedRunsOfItsBlock) {
    Start(true);
    Runs({30, 31, 29});
    // The fourth run reaches its target within 200 ms: scale over, but it has not ended.
    for (int i = 0; i < meter.settings.fixedCountTarget; ++i) CountRunPulse(meter);
    ASSERT_TRUE(meter.state.scaleOver);
    ASSERT_EQ(meter.state.runIndex, 3);
    Stop();
    EXPECT_EQ(Text(Control::RunListPanel),
              " 30.00     ( 200.0 )    1.3333\r\n 31.00     ( 193.5 )    1.2903\r\n"
              " 29.00     ( 206.9 )    1.3793\r\n"
              "Stop------------------\n  3[-] av.= 200.0 [cpm]\n  1.3333 [μSv/hr]\n");
    EXPECT_EQ(Text(Control::RunHistoryBox),
              std::string(kHistoryHeader) +
                  "10:00:00      1.3333\r\n"
                  "--------------<Stop>\r\ntotal ave.= 1.3333μSv/hr\r\n---------------\r\n\r\n");
    const auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0],
              "10:00:00     -> 30.00 31.00 29.00  --   --   --   --   --   --   --    "
              "1.3333μSv/hr \r\n");
}

// One block of 100 ms closes no minute and no run. The averages are then 0.0000 although there is
// nothing to divide by, and the 0.1 s counts as 0 seconds, but the three pulses are in the total.
TEST_F(SummaryTest, StopWithNothingMeasuredWritesOnlyAveragesAndTotals) {
    Start(true);
    Block(3);
    Stop();
    EXPECT_EQ(Text(Control::MinuteListPanel), "Stop-------------\n");
    EXPECT_EQ(
        Text(Control::MinuteHistoryBox),
        std::string(kHistoryHeader) +
            "-----------------<Stop>\r\ntotal ave.= 0.0000μSv/hr\r\n---------------------\r\n\r\n");
    EXPECT_EQ(Text(Control::RunListPanel), "Stop------------------\n");
    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], "10:00:00    Stop [CPM]    == average = 0.0000μSv/hr\r\n");
    EXPECT_EQ(records[1], "10:00:00    Stop [定確度] -> average = 0.0000μSv/hr\r\n");
    EXPECT_EQ(records[2],
              "10:00:00    Start ～ Stop までの　総カウント数 = 3 ,  総時間[sec] = 0 \r\n\r\n\r\n");
}

// The second ReStart comes 0.7 s after the first, with no minute closed. Its average of 0.0000 and
// its 7 pulses, not 157, show that the first one cleared the sums and the count.
TEST_F(SummaryTest, TwoReStartsInARow) {
    Start(true);
    Minutes({150});
    ReStart();
    for (int i = 0; i < 7; ++i) Block(1);
    ReStart();
    EXPECT_EQ(Text(Control::MinuteListPanel),
              "1      150      1.0000\nBreak-------------\n  1[min] av.= 150.0 [cpm]\n"
              "  1.0000 [μSv/hr]\nBreak-------------\n");
    const std::string closing = "total ave.= 0.0000μSv/hr\r\n---------------------\r\n\r\n";
    const std::string& history = Text(Control::MinuteHistoryBox);
    // 26 is the length of the Break line: 17 hyphens, `<Break>` and the line end.
    EXPECT_EQ(history.substr(history.size() - closing.size() - 26),
              "-----------------<Break>\r\n" + closing);
    const auto records = Records();
    ASSERT_EQ(records.size(), 7u);  // partial minute, then twice averages and totals
    EXPECT_EQ(records[3],
              "10:01:00    Start ～ Break までの　総カウント数 = 150 ,  "
              "総時間[sec] = 60 \r\n\r\n\r\n");
    EXPECT_EQ(records[4], "10:01:00    Break [CPM]    == average = 0.0000μSv/hr\r\n");
    EXPECT_EQ(records[6],
              "10:01:00    Start ～ Break までの　総カウント数 = 7 ,  "
              "総時間[sec] = 0 \r\n\r\n\r\n");
}

// Both sums need more than 32 bits: totalCount passes the largest int32_t by 150 and
// minuteCountSum by 51. The average is 2147483698 / 20001 = 107368.8 CPM, or 715.7921 after
// division by 150.
TEST_F(SummaryTest, CountsOfALongHotMeasurementGoPastThe32BitRange) {
    Start();
    // Two weeks of a hot source at about 107000 CPM, then one more minute.
    meter.state.totalCount = std::numeric_limits<int32_t>::max();
    meter.state.minuteCountSum = std::numeric_limits<int32_t>::max() - 99;
    meter.state.minutesTotal = 20000;
    Minutes({150});
    Stop();
    const auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1], "10:01:00    Stop [CPM]    == average = 715.7921μSv/hr\r\n");
    EXPECT_EQ(records[3],
              "10:01:00    Start ～ Stop までの　総カウント数 = 2147483797 ,  "
              "総時間[sec] = 60 \r\n\r\n\r\n");
}

// Two minutes, a run of 30 s and 5 s more make 155 s. Both blocks start again at the moment of
// Stop, 10:02:35, not where their last minute or run ended.
TEST_F(SummaryTest, ResetsIndicesCountClocksAndBlockStarts) {
    Start();
    Minutes({10, 20});
    Runs({30});
    clock.Advance(5000);
    Stop();
    const MeasurementState& st = meter.state;
    EXPECT_EQ(st.minuteIndex, 0);
    EXPECT_EQ(st.runIndex, 0);
    EXPECT_EQ(st.totalCount, 0);
    EXPECT_EQ(st.lastPulseTime, clock.NowMs());
    EXPECT_EQ(st.runStartTime, clock.NowMs());
    EXPECT_EQ(st.measurementStartTime, clock.NowMs());
    EXPECT_EQ(TimeText(st.minuteBlockStart, TimeForm::Time), "10:02:35");
    EXPECT_EQ(TimeText(st.runBlockStart, TimeForm::Time), "10:02:35");
    // Left for ReStart or the next Start.
    EXPECT_EQ(st.minutesTotal, 2);
    EXPECT_EQ(st.runsTotal, 1);
}

struct TotalCase {
    uint32_t startMs;
    uint32_t measuredMs;
    const char* seconds;
};

class TotalSeconds : public SummaryTest, public ::testing::WithParamInterface<TotalCase> {};

// The clock moves without any blocks being fed, so no minute closes and there are just the three
// closing records, even after 450 s.
TEST_P(TotalSeconds, AreWholeSecondsTruncated) {
    const auto c = GetParam();
    ManualClock at(c.startMs, {2012, 8, 15, 10, 0, 0});
    meter.clock = &at;
    Start(true);
    at.Advance(c.measuredMs);
    Stop();
    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(records[2].find(std::string("総時間[sec] = ") + c.seconds + " \r\n"),
              std::string::npos)
        << records[2];
}

// 59.9 s gives 59 and 999 ms gives 0. In the last case the 32-bit clock wraps about 30 s after the
// start, and the difference must still be 450 s.
INSTANTIATE_TEST_SUITE_P(Table, TotalSeconds,
                         ::testing::Values(TotalCase{1000, 59'900, "59"},
                                           TotalCase{1000, 60'000, "60"}, TotalCase{1000, 999, "0"},
                                           TotalCase{0xFFFFFFFFu - 30'000, 450'000, "450"}));

// Start(false) takes the log off the meter's events; the boxes and the reset of the state must not
// depend on it.
TEST_F(SummaryTest, WithoutALogEverythingElseHappens) {
    Start(false);
    Minutes({30});
    Stop();
    EXPECT_FALSE(station.log.created());
    EXPECT_NE(Text(Control::MinuteHistoryBox).find("<Stop>"), std::string::npos);
    EXPECT_EQ(meter.state.minuteIndex, 0);
}

TEST_F(SummaryTest, AFailedWriteIsToldOnceAfterItsBlockAndCounted) {
    holdNotices = true;
    Start();
    const std::string path = folder.File("full.txt");
    ASSERT_TRUE(log().Create(path, nullptr));
    // Set after Create, so the file opens and the later writes fail. It lasts to the end of the
    // test and so covers the records of Stop too.
    const test::FileSizeLimit noRoom(0);
    Minutes({120, 130, 125, 118});
    Minute(122);  // closes the block; its record fails
    // Told through the notices, for the owner to show after the batch: nothing opened meanwhile.
    EXPECT_TRUE(window.messages.empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].message.find(path), std::string::npos);
    EXPECT_NE(notices[0].message.find("File too large"), std::string::npos);
    EXPECT_EQ(Text(Control::MinuteHistoryBox),
              std::string(kHistoryHeader) + "10:00:00      0.8200\r\n");
    // The failed record holds nothing back: the block closes, shows its average and moves its
    // start on by five minutes.
    EXPECT_EQ(TimeText(meter.state.minuteBlockStart, TimeForm::Time), "10:05:00");
    Stop();
    // The summary's three records fail too; only the first failure of a file has a box.
    EXPECT_EQ(log().LostRecordCount(), 4);
    int boxes = 0;
    // A notice with an empty message brings a new status but no box.
    for (const LogNotice& n : notices) boxes += n.message.empty() ? 0 : 1;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(notices.back().status, "Log: 4 record(s) not saved (File too large)");
    EXPECT_EQ(Text(Control::LogLabel), "Not saved :");
}

}  // namespace
}  // namespace vx
