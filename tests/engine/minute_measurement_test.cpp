/*
 * Runs the meter through whole minutes of fed clicks and checks what each close leaves behind: the
 * list line, the counters, the history and log record after five minutes, and the trend segment.
 * Most tests set the settings or graph position, call Start, then close minutes with Minute, or
 * feed block by block with FeedClicks where the exact block matters. Text, counters and segments
 * all come from the same meter, so each further minute builds on the state the earlier ones left.
 */
#include <gtest/gtest.h>

#include "display/trace_height.h"
#include "engine/summary_fixture.h"
#include "log/cp932.h"

namespace vx {
namespace {

using test::MeasureTest;
using test::Segment;

class MinuteTest : public MeasureTest {};

struct MinuteLineCase {
    int count;
    int factor;
    const char* line;
};

class MinuteLineTable : public MeasureTest, public ::testing::WithParamInterface<MinuteLineCase> {};

TEST_P(MinuteLineTable, FirstMinuteShowsItsLineAndIsCounted) {
    const auto c = GetParam();
    meter.settings.conversionFactor = c.factor;
    Start();
    Minute(c.count);
    EXPECT_EQ(Text(Control::MinuteListPanel), c.line);
    EXPECT_EQ(meter.state.minuteIndex, 1);
    EXPECT_EQ(meter.state.minutesTotal, 1);
    EXPECT_EQ(meter.state.minuteCountSum, c.count);
    // The running count and the block count start over at the close, while the sum and the total
    // carry the minute on.
    EXPECT_EQ(meter.state.minuteCount, 0);
    EXPECT_EQ(meter.state.blocksThisMinute, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, MinuteLineTable,
                         ::testing::Values(MinuteLineCase{123, 150, "1      123      0.8200\n"},
                                           MinuteLineCase{0, 150, "1      0      0.0000\n"},
                                           MinuteLineCase{2, 3, "1      2      0.6667\n"},
                                           MinuteLineCase{1500, 1,
                                                          "1      1500      1500.0000\n"}));

TEST_F(MinuteTest, FiveMinuteBlockShowsItsAverageHistoryLineAndRecord) {
    Start(true);
    const int counts[] = {120, 130, 125, 118, 122};
    for (int c : counts) Minute(c);
    // The average is taken over the five counts: 615 / 5 = 123.0, and 123 / 150 = 0.8200, the same
    // rate the history line and the log record give.
    EXPECT_EQ(Text(Control::MinuteListPanel),
              "1      120      0.8000\n"
              "2      130      0.8667\n"
              "3      125      0.8333\n"
              "4      118      0.7867\n"
              "5      122      0.8133\n"
              "------------------\n5min.av.= 123.0 [cpm]\n  0.8200 [μSv/hr]\n");
    EXPECT_EQ(Text(Control::MinuteHistoryBox),
              std::string(test::kHistoryHeader) + "10:00:00      0.8200\r\n");
    EXPECT_EQ(meter.state.minuteIndex, 0);
    EXPECT_EQ(TimeText(meter.state.minuteBlockStart, TimeForm::Time),
              "10:05:00");  // the next block starts at the close
    log().Close();
    const std::string file = test::ReadWholeFile(meter.names.logFilePath);
    const std::string record = ToCp932("10:00:00　　 == 120 130 125 118 122   0.8200μSv/hr \r\n");
    // The log ends in a zero byte after the record, so the tail compared is one byte longer than
    // the record, which is itself converted to the log's encoding first.
    EXPECT_EQ(file.substr(file.size() - record.size() - 1), record + '\0');

    // The next minute empties the list first; the history box keeps its lines.
    Minute(140);
    EXPECT_EQ(Text(Control::MinuteListPanel), "1      140      0.9333\n");
    EXPECT_EQ(Text(Control::MinuteHistoryBox),
              std::string(test::kHistoryHeader) + "10:00:00      0.8200\r\n");
}

TEST_F(MinuteTest, MinuteClosesAfterBlock600NeverAfter599) {
    Start();
    for (int i = 0; i < 599; ++i) FeedClicks(i < 42 ? 1 : 0);
    EXPECT_EQ(meter.state.minutesTotal, 0);
    // Ten blocks make a second and the rest is cut off: 599 blocks show 59, the 600th shows 60.
    EXPECT_EQ(Text(Control::MinuteCountLine), " Count = 42 / ( 59 [sec] ) ");
    FeedClicks(0);
    EXPECT_EQ(meter.state.minutesTotal, 1);
    EXPECT_EQ(meter.state.minuteCounts[0], 42);
    // The line still shows the closed minute although its counters are already cleared; the next
    // block replaces it with the new minute's figures.
    EXPECT_EQ(Text(Control::MinuteCountLine), " Count = 42 / ( 60 [sec] ) ");
    FeedClicks(0);
    EXPECT_EQ(Text(Control::MinuteCountLine), " Count = 0 / ( 0 [sec] ) ");
}

TEST_F(MinuteTest, FactorIsReadAtEachMinute) {
    Start();
    Minute(100);
    meter.settings.conversionFactor = 100;
    Minute(100);
    // The first line keeps 100 / 150 = 0.6667 after the factor changes; only the second minute
    // uses 100 / 100.
    EXPECT_EQ(Text(Control::MinuteListPanel), "1      100      0.6667\n2      100      1.0000\n");
}

TEST_F(MinuteTest, EachMinuteDrawsOneSegmentAtTheNextGraphMinute) {
    graph().graphMinute = 10;
    Start();
    Minute(150);
    Minute(30);
    // The last argument is the minute's dose rate at the factor of 150: 150 / 150 = 1.0 and 30 /
    // 150 = 0.2.
    const int h1 = MinuteTraceHeight(GraphUnit::DoseRate, 2, 150, 1, 1.0);
    const int h2 = MinuteTraceHeight(GraphUnit::DoseRate, 2, 30, 1, 0.2);
    const auto segments = trend.Of(Trace::Minute);
    ASSERT_EQ(segments.size(), 2u);
    // The first segment rises from height 0, and each later one begins where the previous ended,
    // so the trace is unbroken.
    EXPECT_EQ(segments[0], (Segment{Trace::Minute, 10, 11, 0, h1}));
    EXPECT_EQ(segments[1], (Segment{Trace::Minute, 11, 12, h1, h2}));
    EXPECT_EQ(graph().minuteTraceLastX, 12);
    EXPECT_EQ(graph().minuteTraceLastHeight, h2);
}

TEST_F(MinuteTest, TraceSwitchedOffStillAdvancesAndResumesFromTheLastMinute) {
    Start();
    Minute(150);  // height h at x 1
    const int h = graph().minuteTraceLastHeight;
    meter.settings.plotMinuteTrace = 0;
    Minute(60);
    Minute(60);
    EXPECT_EQ(trend.Of(Trace::Minute).size(), 1u);
    EXPECT_EQ(graph().graphMinute, 3);
    EXPECT_EQ(graph().minuteTraceLastX, 3);
    // While the trace is off the x position moves on but the height stays, so the next segment
    // runs from (3, h) to 4 instead of bridging the gap from x 1.
    EXPECT_EQ(graph().minuteTraceLastHeight, h);
    meter.settings.plotMinuteTrace = 1;
    Minute(75);
    const auto segments = trend.Of(Trace::Minute);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].fromX, 3);
    EXPECT_EQ(segments[1].toX, 4);
    EXPECT_EQ(segments[1].fromHeight, h);
}

TEST_F(MinuteTest, GraphMinuteAfter1440IsZero) {
    graph().graphMinute = 1439;
    Start();
    Minute(1);
    // 1440 is itself a valid position; the wrap to 0 comes one minute later.
    EXPECT_EQ(graph().graphMinute, 1440);
    Minute(1);
    EXPECT_EQ(graph().graphMinute, 0);
    EXPECT_EQ(trend.Of(Trace::Minute).back().toX, 0);
}

TEST_F(MinuteTest, NoTrendGraphIsFine) {
    // Without a graph to draw on, the position must still advance with the minutes.
    meter.trend = nullptr;
    Start();
    Minute(10);
    EXPECT_EQ(graph().graphMinute, 1);
    EXPECT_EQ(graph().minuteTraceLastX, 1);
}

}  // namespace
}  // namespace vx
