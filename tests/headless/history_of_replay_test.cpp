// The History reads what a measurement wrote: a replay's data file, listed with its minutes,
// means and device as the log and the report give them.
#include <gtest/gtest.h>

#include "click_recording.h"
#include "history/history_list.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {
namespace {

TEST(HistoryOfAReplay, ListsTheMinutesTheRunReported) {
    TempFolder folder;
    const std::string wav = folder / "Made Tube.wav";
    // Three minutes of 60, 120 and 30 clicks, and a little more that closes no minute.
    ASSERT_TRUE(
        WriteClickRecording(wav, kFramesPerMinute * 3 + 20000, ClicksPerMinute({60, 120, 30})));
    const ChildResult run = RunVextrion({"--headless", "--input", wav, "--fast", "--data-dir",
                                         folder.path(), "--start-time", "2026-01-02 09:00:00"});
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.err;
    ASSERT_EQ(LinesOfKind(run.out, "minute").size(), 3u) << run.out;

    const std::vector<PastMeasurement> list = ListPastMeasurements(folder.path());
    ASSERT_EQ(list.size(), 1u);
    const PastMeasurement& m = list[0];
    EXPECT_TRUE(m.problems.empty());
    EXPECT_EQ(m.startText, "2026-01-02 09:00:00");
    EXPECT_EQ(m.device, "Made Tube.wav");  // the full name, from the log beside it
    ASSERT_EQ(m.minutes, 3);
    EXPECT_EQ(m.data.rows[0].counts, 60);
    EXPECT_EQ(m.data.rows[1].counts, 120);
    EXPECT_EQ(m.data.rows[2].counts, 30);
    EXPECT_DOUBLE_EQ(m.meanCpm, 70.0);
    EXPECT_NEAR(m.meanUsvH, 70.0 / 150, 1e-4);
    EXPECT_EQ(m.data.rows[2].time.LocalText(), "2026-01-02 09:03:00");
    // The interval holds its count.
    for (const DataRow& r : m.data.rows) {
        EXPECT_LT(r.cpmLow, r.cpm);
        EXPECT_GT(r.cpmHigh, r.cpm);
    }
}

}  // namespace
}  // namespace vx::test
