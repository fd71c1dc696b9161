/*
 * Checks how a run, the time in which a set number of pulses arrives, is closed, listed, logged
 * and drawn, and what happens to its block of ten. Most tests move a manual clock and call
 * CountRunPulse directly, which makes the durations exact; one sends clicks through the detector.
 * Pulses count towards a run after Start, and reading the log closes it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "display/trace_height.h"
#include "engine/summary_fixture.h"
#include "log/cp932.h"

namespace vx {
namespace {

using test::MeasureTest;
using test::Segment;

class RunTest : public MeasureTest {
  protected:
    // A run of the current target whose last pulse comes `ms` after the run began.
    void Run(uint32_t ms) {
        // The run began at Start or when the one before it closed, and the clock moves only before
        // the last pulse, so its length is exactly `ms`. With 100 pulses in 10 s the rate is 100 *
        // 60 / 10 = 600 CPM, and the factor 150 makes it 4.0000 μSv/h.
        const int target = meter.settings.fixedCountTarget;
        for (int i = 0; i < target - 1; ++i) CountRunPulse(meter);
        clock.Advance(ms);
        CountRunPulse(meter);
    }
    void Runs(std::initializer_list<double> seconds) {
        for (double s : seconds) Run(static_cast<uint32_t>(s * 1000 + 0.5));
    }
    std::string LogFile() {
        log().Close();
        return test::ReadWholeFile(meter.names.logFilePath);
    }
};

struct ShortRunCase {
    uint32_t elapsedMs;
    bool closes;
    const char* line;  // the run's line when it closes
};

class ShortRunTable : public RunTest, public ::testing::WithParamInterface<ShortRunCase> {};

// A run that reaches its target too soon stays open: runIndex does not move, runCount keeps its 10
// pulses and scaleOver marks the block as spoiled.
TEST_P(ShortRunTable, ARunOf200MsOrLessIsTooShort) {
    const auto c = GetParam();
    meter.settings.fixedCountTarget = 10;
    Start();
    Run(c.elapsedMs);
    EXPECT_EQ(meter.state.runIndex, c.closes ? 1 : 0);
    EXPECT_EQ(meter.state.scaleOver, !c.closes);
    EXPECT_EQ(meter.state.runCount, c.closes ? 0 : 10);
    EXPECT_EQ(Text(Control::RunListPanel), c.line);
    if (c.closes) {
        EXPECT_EQ(meter.state.runsTotal, 1);
        EXPECT_EQ(meter.state.runStartTime, clock.NowMs());  // the next run starts now
    }
}

// 200 and 201 ms are the two sides of the limit. The rate uses the full milliseconds, 10 * 60 /
// 0.201 = 2985.1 CPM; the 0.20 shown would give 3000.0.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortRunTable,
    ::testing::Values(ShortRunCase{0, false, "Now measuring -->\n"},
                      ShortRunCase{199, false, "Now measuring -->\n"},
                      ShortRunCase{200, false, "Now measuring -->\n"},
                      ShortRunCase{201, true, " 0.20     ( 2985.1 )    19.9005\r\n"},
                      ShortRunCase{40000, true, " 40.00     ( 15.0 )    0.1000\r\n"}));

TEST_F(RunTest, FortySecondRunOfTarget100) {
    Start();
    Run(40000);
    EXPECT_EQ(Text(Control::RunListPanel), " 40.00     ( 150.0 )    1.0000\r\n");
    EXPECT_EQ(Text(Control::FixedCountFrame), " 定確度計測 ave.= 1.0000μSv/h ");
    EXPECT_DOUBLE_EQ(meter.state.runDurations[0], 40.0);
    EXPECT_DOUBLE_EQ(meter.state.runSecondsSum, 40.0);
}

TEST_F(RunTest, TenRunsAveragingTenSeconds) {
    Start(true);
    Runs({10, 11, 9, 10, 12, 8, 10, 10, 11, 9});
    const std::string& panel = Text(Control::RunListPanel);
    EXPECT_EQ(panel.substr(0, 32), " 10.00     ( 600.0 )    4.0000\r\n");
    EXPECT_NE(panel.find(" 12.00     ( 500.0 )    3.3333\r\n"), std::string::npos);
    const std::string tail =
        "----------------------\r\n n = 100 * 10 [times] \n  av.time = 10.000 [sec]\n  4.0000 "
        "[μSv/hr]\n";
    ASSERT_GE(panel.size(), tail.size());
    EXPECT_EQ(panel.substr(panel.size() - tail.size()), tail);
    EXPECT_TRUE(station.panels.runList().str().empty());  // emptied, still shown
    EXPECT_EQ(Text(Control::RunHistoryBox),
              std::string(test::kHistoryHeader) + "10:00:00      4.0000\r\n");
    EXPECT_EQ(TimeText(meter.state.runBlockStart, TimeForm::Time), "10:01:40");
    EXPECT_EQ(meter.state.runIndex, 0);
    EXPECT_EQ(meter.state.runsTotal, 10);
    EXPECT_EQ(Text(Control::FixedCountFrame), " 定確度計測 ave.= 4.0000μSv/h ");
    const std::string record = ToCp932(
        "10:00:00　　 -> 10.00 11.00 9.00 10.00 12.00 8.00 10.00 10.00 11.00 9.00   "
        "4.0000μSv/hr \r\n");
    const std::string file = LogFile();
    // A zero byte ends the record, hence the extra 1 in the offset.
    EXPECT_EQ(file.substr(file.size() - record.size() - 1), record + '\0');

    // The next block's first run empties the list first.
    Runs({20});
    EXPECT_EQ(Text(Control::RunListPanel), " 20.00     ( 300.0 )    2.0000\r\n");
}

std::string ScaleOverText(int target) {
    return "----------------------\r\nScale over !! \r\nこのデータは記録されません。\r\n\r\n"
           "設定カウント値(=" +
           std::to_string(target) + ")を大きくしてください。";
}

// Twelve clicks per 100 ms block reach the target of 10 within 200 ms, so every run spoils the
// block. A run then closes at its first pulse past the limit, here 300 ms after it began because
// the clock moves in steps of 100.
TEST_F(RunTest, DenseClicksSpoilTheBlockThroughTheDetector) {
    meter.settings.fixedCountTarget = 10;
    Start(true);
    const auto headerBytes = std::filesystem::file_size(meter.names.logFilePath);
    const std::string caption = Text(Control::FixedCountFrame);
    int before = 0;
    // A drop of runIndex shows that the block closed; the bound ends the loop if that never
    // happens.
    for (int b = 0; b < 1000; ++b) {
        FeedClicks(12);
        if (meter.state.runIndex < before) break;  // the block of ten closed
        before = meter.state.runIndex;
    }
    EXPECT_EQ(before, 9);
    EXPECT_EQ(Text(Control::RunListPanel), ScaleOverText(10));
    EXPECT_EQ(Text(Control::RunHistoryBox), test::kHistoryHeader);
    EXPECT_EQ(meter.state.runsTotal, 0);
    EXPECT_EQ(TimeText(meter.state.runBlockStart, TimeForm::Time), "10:00:00");
    EXPECT_EQ(Text(Control::FixedCountFrame), caption);
    EXPECT_TRUE(trend.Of(Trace::FixedCount).empty());
    EXPECT_EQ(std::filesystem::file_size(meter.names.logFilePath), headerBytes);
}

// After a run that is too short, the later runs of the block still move runIndex but add no line,
// total or stroke. The two recorded before it stay in the totals.
TEST_F(RunTest, ATooShortThirdRunHidesTheRestOfItsBlock) {
    Start(true);
    Runs({10, 11});
    const std::string caption = Text(Control::FixedCountFrame);
    const std::string lines = Text(Control::RunListPanel);
    Run(150);  // reaches the target too soon: the block is spoiled
    EXPECT_TRUE(meter.state.scaleOver);
    clock.Advance(100);
    CountRunPulse(meter);  // its end, 250 ms after it began, is not recorded
    EXPECT_EQ(meter.state.runIndex, 3);
    Runs({10, 10, 10, 10, 10, 10});
    EXPECT_EQ(meter.state.runIndex, 9);
    EXPECT_EQ(Text(Control::RunListPanel), lines);
    EXPECT_EQ(Text(Control::FixedCountFrame), caption);
    Runs({10});
    EXPECT_EQ(Text(Control::RunListPanel), lines + ScaleOverText(100));
    EXPECT_EQ(meter.state.runsTotal, 2);
    EXPECT_DOUBLE_EQ(meter.state.runSecondsSum, 21.0);
    EXPECT_EQ(TimeText(meter.state.runBlockStart, TimeForm::Time), "10:00:00");  // not advanced
    EXPECT_EQ(trend.Of(Trace::FixedCount).size(), 2u);

    // The next recorded block carries the start time of the spoiled one.
    Runs({10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
    const std::string file = LogFile();
    EXPECT_NE(file.find(ToCp932("10:00:00　　 -> 10.00 10.00")), std::string::npos);
    // 21 s of recorded runs, 0.25 s for the spoiled one, 70 s for the seven after it and 100 s for
    // the new block make 191.25 s.
    EXPECT_EQ(TimeText(meter.state.runBlockStart, TimeForm::Time), "10:03:11");
}

// The 50 pulses are already past the new target, so the run must end on reaching or passing it,
// not on an exact match. The rate uses the target, 10 * 60 / 30 = 20.0 CPM, not the 51 pulses
// counted.
TEST_F(RunTest, TargetChangedMidRunEndsTheRunAtTheNewTarget) {
    Start();
    for (int i = 0; i < 50; ++i) CountRunPulse(meter);
    meter.settings.fixedCountTarget = 10;
    clock.Advance(30000);
    CountRunPulse(meter);
    EXPECT_EQ(meter.state.runIndex, 1);
    EXPECT_EQ(Text(Control::RunListPanel), " 30.00     ( 20.0 )    0.1333\r\n");
}

// After 40,000 ms the 32-bit clock reads 29,999, and unsigned subtraction of the start still gives
// 40,000. The pulses are fed here because Run would move the fixture's own clock.
TEST_F(RunTest, ARunAcrossTheClockWrapHasItsTrueLength) {
    ManualClock wrapping(0xFFFFFFFFu - 10'000, {2012, 8, 15, 10, 0, 0});
    meter.clock = &wrapping;
    Start();
    EXPECT_EQ(meter.state.runStartTime, 0xFFFFFFFFu - 10'000);
    for (int i = 0; i < 99; ++i) CountRunPulse(meter);
    wrapping.Advance(40'000);
    CountRunPulse(meter);
    EXPECT_EQ(Text(Control::RunListPanel), " 40.00     ( 150.0 )    1.0000\r\n");
}

// Both runs end in the same graph minute, so x stays at 7 and the second stroke continues from the
// height of the first.
TEST_F(RunTest, RunsOfOneMinuteAreDrawnAsAVerticalStroke) {
    graph().graphMinute = 7;
    Start();
    Runs({40});
    Runs({20});
    const int h1 = FixedTraceHeight(GraphUnit::DoseRate, 2, 150.0, 1, 1.0);
    const int h2 = FixedTraceHeight(GraphUnit::DoseRate, 2, 300.0, 1, 2.0);
    const auto segments = trend.Of(Trace::FixedCount);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], (Segment{Trace::FixedCount, 7, 7, 0, h1}));
    EXPECT_EQ(segments[1], (Segment{Trace::FixedCount, 7, 7, h1, h2}));
    // With the trace off no segment is added; the last x still follows to minute 9, but the last
    // height stays.
    meter.settings.plotFixedCountTrace = 0;
    graph().graphMinute = 9;
    Runs({30});
    EXPECT_EQ(trend.Of(Trace::FixedCount).size(), 2u);
    EXPECT_EQ(graph().fixedTraceLastX, 9);
    EXPECT_EQ(graph().fixedTraceLastHeight, h2);
}

}  // namespace
}  // namespace vx
