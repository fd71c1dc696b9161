// The two tubes' window with --coincidence: what it shows of each minute, held to the coincidence
// file the same run wrote.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <cstdio>
#include <cstdlib>

#include "app/plot_widget.h"
#include "app/tubes_window.h"
#include "support/coincidence_rows.h"
#include "support/two_tubes.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

constexpr int kBlocksAMinute = 600;

std::string PerHour(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f /h", v);
    return text;
}

class TubesWindowTest : public WindowTest {
  protected:
    // `minutes` whole minutes of two tubes with chance coincidences among the true ones, and a
    // block of the next minute.
    void CountMinutes(int minutes) {
        plan.frames = (minutes * kBlocksAMinute + 2) * 1103;
        plan.leftCpm = 900;
        plan.rightCpm = 700;
        plan.truePairs = 4 * minutes;
        clicks = PlanClicks(plan);
        TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
        CaptureBlock block;
        for (int b = 0; b < minutes * kBlocksAMinute + 1; ++b) {
            stream.Next(block);
            Feed(block);
        }
        window->Settle();
    }
    std::string CsvPath() const {
        return LogPath().substr(0, LogPath().size() - 4) + "-coincidence.csv";
    }
    std::string Cell(size_t row, int column) const {
        return window->tubes()->cell(row, column).text().toStdString();
    }

    TwoTubePlan plan;
    TwoTubeClicks clicks;
};

TEST_F(TubesWindowTest, EveryFigureShownIsTheCoincidenceFilesOfTheSameRun) {
    ASSERT_EQ(StartUp({"--coincidence", "--threshold", "5000"}), StartupResult::Capturing);
    ASSERT_NE(window->tubes(), nullptr);
    EXPECT_TRUE(window->tubes()->isVisible());
    Click(Control::StartButton);
    CountMinutes(4);
    const std::vector<CoincidenceRow> rows = ReadCoincidenceRows(CsvPath());
    ASSERT_EQ(rows.size(), 4u);
    const ChannelCounts total = TotalOf(rows);
    ASSERT_GT(total.delayed, 0) << "the fixture should have chance coincidences";
    ASSERT_GT(total.coincidences, total.delayed);

    // The panel's minutes are the file's rows; a minute's sound is the meter's minute, within
    // a block of 60 s (the first begins with the block after Start).
    const TubesView& view = window->tubes()->view();
    ASSERT_EQ(view.minutes.size(), rows.size());
    int64_t framesSoFar = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ChannelCounts& shown = view.minutes[i].counts;
        EXPECT_EQ(view.minutes[i].number, rows[i].minute);
        EXPECT_EQ((ChannelCounts{shown.left, shown.right, shown.coincidences, shown.delayed,
                                 rows[i].counts.frames}),
                  rows[i].counts)
            << i;
        EXPECT_LE(std::abs(shown.frames - rows[i].counts.frames), 1103) << i;
        framesSoFar += shown.frames;
    }
    EXPECT_EQ(view.sinceStart.frames, framesSoFar);
    const double lastHours = static_cast<double>(view.minutes.back().counts.frames) / 3600 / 11025;
    const double hours = static_cast<double>(framesSoFar) / 3600 / 11025;

    // Per hour: the file's counts over the sound they were counted in.
    const CoincidenceRow& last = rows.back();
    const struct {
        size_t row;
        int64_t lastMinute, sinceStart;
    } counted[] = {{0, last.counts.left, total.left},
                   {1, last.counts.right, total.right},
                   {2, last.counts.coincidences, total.coincidences},
                   {3, last.counts.delayed, total.delayed}};
    for (const auto& c : counted) {
        EXPECT_EQ(Cell(c.row, 0), PerHour(static_cast<double>(c.lastMinute) / lastHours)) << c.row;
        EXPECT_EQ(Cell(c.row, 1), PerHour(static_cast<double>(c.sinceStart) / hours)) << c.row;
    }
    EXPECT_EQ(Cell(4, 0), PerHour(static_cast<double>(last.net) / lastHours));
    const int64_t net = total.coincidences - total.delayed;
    EXPECT_EQ(Cell(4, 1), PerHour(static_cast<double>(net) / hours));
    // The last minute's interval is the file's, to the one decimal shown.
    double low = 0, high = 0;
    ASSERT_EQ(std::sscanf(Cell(5, 0).c_str(), "%lf to %lf /h", &low, &high), 2) << Cell(5, 0);
    EXPECT_NEAR(low, last.netLow / lastHours, 0.051);
    EXPECT_NEAR(high, last.netHigh / lastHours, 0.051);
    const std::string countsLine = window->tubes()->countsLine().text().toStdString();
    EXPECT_NE(countsLine.find("left " + std::to_string(total.left) + ", right " +
                              std::to_string(total.right) + ", coincident " +
                              std::to_string(total.coincidences) + ", by chance " +
                              std::to_string(total.delayed) + " measured"),
              std::string::npos)
        << countsLine;
    EXPECT_NE(window->tubes()->heading().text().toStdString().find("4 minutes"), std::string::npos);

    // The trend: each minute's net rate with its interval as the file has them, and the net
    // since Start, a point per minute.
    const std::vector<PlotSeries>& trend = window->tubes()->trend().series();
    ASSERT_EQ(trend.size(), 2u);
    ASSERT_EQ(trend[0].points.size(), rows.size());
    ASSERT_EQ(trend[1].points.size(), rows.size());
    EXPECT_EQ(window->tubes()->trend().view().unit, PlotUnit::PerHour);
    int64_t netSoFar = 0;
    framesSoFar = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double perHour = 3600.0 * 11025 / static_cast<double>(view.minutes[i].counts.frames);
        const PlotPoint& each = trend[0].points[i];
        EXPECT_DOUBLE_EQ(each.value, static_cast<double>(rows[i].net) * perHour) << i;
        // The file keeps the bounds to 4 decimals at least.
        EXPECT_NEAR(each.low, rows[i].netLow * perHour, 0.03) << i;
        EXPECT_NEAR(each.high, rows[i].netHigh * perHour, 0.03) << i;
        netSoFar += rows[i].net;
        framesSoFar += view.minutes[i].counts.frames;
        const PlotPoint& since = trend[1].points[i];
        EXPECT_DOUBLE_EQ(since.value, static_cast<double>(netSoFar) * 3600 * 11025 /
                                          static_cast<double>(framesSoFar))
            << i;
        EXPECT_LE(since.low, since.value);
        EXPECT_GE(since.high, since.value);
        if (i > 0) {
            EXPECT_EQ(each.t - trend[0].points[i - 1].t, 60.0) << i;
        }
    }
    // The value axis reaches down to a band below 0 (the net may be).
    EXPECT_LE(window->tubes()->trend().view().y.lo, std::min(0.0, last.netLow / lastHours));

    Click(Control::StopButton);
    window->Settle();
    EXPECT_EQ(window->tubes()->heading().text().toStdString().rfind("Stopped", 0), 0u);
    EXPECT_EQ(window->tubes()->view().minutes.size(), 4u);
}

TEST_F(TubesWindowTest, StartAgainBeginsANewTrendAsTheFileDoes) {
    ASSERT_EQ(StartUp({"--coincidence", "--threshold", "5000"}), StartupResult::Capturing);
    Click(Control::StartButton);
    CountMinutes(2);
    Click(Control::StopButton);
    clock.Advance(1000);
    Click(Control::StartButton);
    CountMinutes(1);
    const std::vector<CoincidenceRow> rows = ReadCoincidenceRows(CsvPath());
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(window->tubes()->view().minutes.size(), 1u);
    ChannelCounts shown = window->tubes()->view().sinceStart;
    shown.frames = rows[0].counts.frames;
    EXPECT_EQ(shown, rows[0].counts);
    EXPECT_EQ(window->tubes()->trend().series()[0].points.size(), 1u);
}

// A trend zoomed in stays where the reader put it as minutes come; one showing everything
// takes them in.
TEST(TubesTrend, AZoomedTrendStaysAndAWholeOneFollows) {
    TubesWindow w;
    CoincidenceStarted start;
    start.time = {2024, 1, 15, 10, 0, 0, 0};
    w.Begin(start);
    ChannelCounts since;
    const auto addMinute = [&](int n) {
        CoincidenceMinute m;
        m.number = n;
        m.counts = {600, 500, 5 + n % 3, 1, 661'500};
        since += m.counts;
        m.sinceStart = since;
        m.time = {2024, 1, 15, 10, n, 0, 0};
        w.Add(m);
    };
    for (int n = 1; n <= 30; ++n) addMinute(n);
    PlotWidget& trend = w.trend();
    EXPECT_EQ(trend.view().x, TimeLimits(trend.series()));
    trend.ZoomAt(trend.plotArea().center().x(), 0.5);
    const AxisRange zoomed = trend.view().x;
    ASSERT_LT(zoomed.span(), TimeLimits(trend.series()).span());
    addMinute(31);
    EXPECT_EQ(trend.view().x, zoomed);
    EXPECT_EQ(trend.series()[0].points.size(), 31u);
    trend.Autoscale();
    addMinute(32);
    EXPECT_EQ(trend.view().x, TimeLimits(trend.series()));
    EXPECT_EQ(trend.view().unit, PlotUnit::PerHour);
}

// The menu has the window only where there are two tubes to show.
TEST_F(TubesWindowTest, TheFileMenuOffersTheWindowOnlyWithCoincidence) {
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two);
        window.reset();
        Make(two ? std::vector<std::string>{"--coincidence"} : std::vector<std::string>{});
        QAction* item = nullptr;
        for (QAction* top : window->menuBar()->actions())
            for (QAction* a : top->menu()->actions())
                if (a->property("commandId").toInt() == kIdMenuTubes) item = a;
        EXPECT_EQ(item != nullptr, two);
        EXPECT_EQ(window->tubes() != nullptr, two);
        if (!two) continue;
        EXPECT_FALSE(window->tubes()->isVisible());
        item->trigger();
        EXPECT_TRUE(window->tubes()->isVisible());
        EXPECT_EQ(window->tubes()->heading().text().toStdString(),
                  "Two tubes: Start a measurement to count them");
        EXPECT_EQ(Cell(0, 0), "-");
    }
}

}  // namespace
}  // namespace vx::test
