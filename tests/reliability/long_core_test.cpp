// Days of counting through the core, block by block, with the real trend graph and log writer:
// the graph wraps at 1440 minutes, the panels stay within their capacity however long the
// measurement runs, and the log holds every 5-minute block and every block of ten runs.
// VX_LONG_CORE_DAYS sets the length (3 days by default; 7 for the week-long figure).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display/trend_graph.h"
#include "log/log_writer.h"
#include "log/temp_folder.h"
#include "log_check.h"
#include "present/meter.h"
#include "session/measurement_control.h"
#include "support/recording_window.h"

namespace vx {
namespace {

// Passes every segment to the real graph and keeps what the engine asked for.
class CountingTrend : public TrendGraphSink {
  public:
    explicit CountingTrend(TrendGraphSink& graph) : graph_(graph) {}
    void DrawTraceSegment(Trace trace, int fromX, int toX, int fromHeight, int toHeight) override {
        if (trace == Trace::Minute) {
            ++minuteSegments;
            if (toX < fromX) ++backwardSegments;
        }
        EXPECT_GE(fromX, 0);
        EXPECT_LE(toX, kGraphMinutes);
        graph_.DrawTraceSegment(trace, fromX, toX, fromHeight, toHeight);
    }
    void DrawUnitChangeMarker() override { graph_.DrawUnitChangeMarker(); }
    int minuteSegments = 0;
    int backwardSegments = 0;

  private:
    TrendGraphSink& graph_;
};

int Days() {
    const char* days = std::getenv("VX_LONG_CORE_DAYS");
    return days && std::atoi(days) > 0 ? std::atoi(days) : 3;
}

TEST(LongRun, DaysOfBlocksKeepTheGraphPanelsAndLogInBounds) {
    const int days = Days();
    test::TempFolder folder;
    test::RecordingWindow window;
    ManualClock clock(1'000'000, LocalTime{2026, 1, 5, 0, 0, 0});
    Meter meter;
    MeterStation station(meter, window, clock, test::WindowNotices(window));
    ApplyStartupSettings(meter.settings);
    ApplyStartupGraphSettings(meter.settings);
    meter.settings.plotMinuteTrace = 1;
    meter.settings.plotFixedCountTrace = 1;
    TrendGraph graph(meter.settings, station.plotter.positions(), &window);
    CountingTrend trend(graph);
    LogWriter& log = station.logWriter;
    station.SetTrendGraph(&trend);
    meter.names.deviceName = "Line In (USB Audio)";
    FormStartupNames(station, folder.Slash());
    ShowInitialState(station);
    OnStartClicked(station);
    ASSERT_TRUE(log.IsOpen());
    trend.minuteSegments = 0;  // the empty graph's start points

    // One click every 2 s: 30 CPM, a fixed-count run of 100 counts every 200 s.
    CaptureBlock click;
    click.byteCount = kBlockBytes;
    WriteSample(&click.bytes[400], 20000);
    WriteSample(&click.bytes[402], 20000);
    CaptureBlock quiet;
    quiet.byteCount = kBlockBytes;

    const int64_t minutes = int64_t{days} * 24 * 60;
    int previousMinute = station.plotter.positions().graphMinute;
    int wraps = 0;
    int highest = 0;
    for (int64_t minute = 0; minute < minutes; ++minute) {
        for (int b = 0; b < kBlocksPerMinute; ++b) {
            meter.block = b % 20 == 0 ? click : quiet;
            clock.Advance(100);
            ProcessCapturedBlock(meter);
        }
        const int now = station.plotter.positions().graphMinute;
        if (now < previousMinute) ++wraps;
        ASSERT_TRUE(now == previousMinute + 1 || (previousMinute == kGraphMinutes && now == 0))
            << "minute " << minute << ": " << previousMinute << " -> " << now;
        highest = std::max(highest, now);
        previousMinute = now;
        const PanelPresenter& p = station.panels;
        for (const PanelText* t :
             {&p.minuteList(), &p.minuteHistory(), &p.runList(), &p.runHistory()})
            ASSERT_LT(t->str().size(), t->capacity()) << "minute " << minute;
        for (Control c : {Control::MinuteListPanel, Control::RunListPanel})
            ASSERT_LT(window.text(c).size(), kListTextCapacity) << "minute " << minute;
        for (Control c : {Control::MinuteHistoryBox, Control::RunHistoryBox})
            ASSERT_LT(window.text(c).size(), kHistoryTextCapacity) << "minute " << minute;
    }
    // 0 .. 1440 is 1441 places: the graph comes back to 0 after minute 1440.
    EXPECT_EQ(highest, kGraphMinutes);
    EXPECT_EQ(wraps, static_cast<int>(minutes / (kGraphMinutes + 1)));
    EXPECT_EQ(trend.minuteSegments, minutes);
    EXPECT_EQ(trend.backwardSegments, wraps);

    // Past about 37 hours the history box is full: old lines go, the box shows what is kept.
    const std::string& history = station.panels.minuteHistory().str();
    if (days >= 2) {
        EXPECT_GT(history.size(), kHistoryTextCapacity - 100);
    }
    EXPECT_EQ(window.text(Control::MinuteHistoryBox), history);

    const int64_t counted = meter.state.totalCount;
    OnStopClicked(station);
    const reliability::LogCheck check =
        reliability::CheckLogBytes(test::ReadWholeFile(meter.names.logFilePath));
    EXPECT_TRUE(check.whole) << check.problem;
    EXPECT_EQ(check.fiveMinuteRecords, minutes / 5);
    EXPECT_EQ(check.tenRunRecords, counted / 100 / 10);
    EXPECT_TRUE(check.endsWithStop);
    EXPECT_EQ(counted, minutes * 30);
    EXPECT_FALSE(log.LostRecords());
}

}  // namespace
}  // namespace vx
