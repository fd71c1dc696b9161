/*
 * Draws trace segments and unit-change labels into a long graph image and checks it pixel by pixel
 * against the plain grid. The fixture owns the settings, the positions and a window that records
 * repaint requests; the graph works on these, so a test steers it by changing them. Drawing
 * changes the image, scrolling only changes which columns are copied to the window, and the scale
 * strip beside them is chosen from the settings. A height h lies on image row 207 - h.
 */
#include "display/trend_graph.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/palette.h"
#include "support/recording_window.h"

namespace vx {
namespace {

// The grid is drawn once for every test of the file.
const GraphBitmaps& Bitmaps() {
    // Built on first use and then shared; the tests only read it, and each graph draws into its
    // own image.
    static const GraphBitmaps bitmaps = MakeGraphBitmaps();
    return bitmaps;
}

class TrendGraphTest : public ::testing::Test {
  protected:
    // The graph is handed members declared above it, so they exist before it and outlive it. The
    // startup values are filled in afterwards and still reach it, because it looks at the settings
    // when asked.
    TrendGraphTest() : graph(settings, positions, &window, Bitmaps()) {
        ApplyStartupGraphSettings(settings);
    }
    Rgb At(int x, int y) const { return graph.image().Pixel(x, y); }
    Rgb Grid(int x, int y) const { return Bitmaps().grid.Pixel(x, y); }
    // Image pixels that differ from the plain grid.
    std::vector<Point> Changed() const {
        std::vector<Point> out;
        for (int y = 0; y < kGraphImageHeight; ++y)
            for (int x = 0; x < kGraphImageWidth; ++x)
                if (At(x, y) != Grid(x, y)) out.push_back({x, y});
        return out;
    }

    CounterSettings settings;
    TrendPositions positions;
    test::RecordingWindow window;
    TrendGraph graph;
};

TEST_F(TrendGraphTest, StartsAsTheGrid) {
    EXPECT_EQ(graph.image().width(), 1480);
    EXPECT_EQ(graph.image().height(), 223);
    EXPECT_TRUE(Changed().empty());
    EXPECT_EQ(graph.scrollOffset(), 0);
}

TEST_F(TrendGraphTest, SegmentOfZerosDrawsNothingButAsksForAPaint) {
    graph.DrawTraceSegment(Trace::Minute, 0, 0, 0, 0);
    graph.DrawTraceSegment(Trace::FixedCount, 0, 0, 0, 0);
    EXPECT_TRUE(Changed().empty());
    EXPECT_EQ(window.repaints, (std::vector<RepaintArea>{RepaintArea::Graph, RepaintArea::Graph}));
}

TEST_F(TrendGraphTest, SegmentRunsFromBaselineHeightsWithoutItsEndPoint) {
    graph.DrawTraceSegment(Trace::Minute, 100, 103, 40, 40);  // row 167
    // The end point at x 103 is left out, since the next segment starts there and draws it.
    std::vector<Point> expected = {{100, 167}, {101, 167}, {102, 167}};
    EXPECT_EQ(Changed(), expected);
    EXPECT_EQ(At(100, 167), kMinuteTraceColor);
}

TEST_F(TrendGraphTest, HeightsClampTo207AndXTo1440) {
    // Height 250 is cut to 207, which is row 207 - 207 = 0.
    graph.DrawTraceSegment(Trace::Minute, 20, 22, 250, 250);  // row 0, above the top line
    EXPECT_EQ(At(20, 0), kRed);
    EXPECT_EQ(At(21, 0), kRed);
    // With both ends held at x 1440 the segment becomes vertical: heights 50 and 100 are rows 157
    // and 107, and row 107 is the end point that is not drawn.
    graph.DrawTraceSegment(Trace::Minute, 2000, 3000, 50, 100);  // both at x 1440
    for (int y = 108; y <= 157; ++y) EXPECT_EQ(At(1440, y), kRed) << y;
    EXPECT_NE(At(1440, 107), kRed);
    for (int x = 1441; x < kGraphImageWidth; ++x)
        for (int y = 0; y < kGraphImageHeight; ++y) ASSERT_EQ(At(x, y), Grid(x, y));
}

TEST_F(TrendGraphTest, TwoRunsInOneMinuteMakeAVerticalStroke) {
    graph.DrawTraceSegment(Trace::FixedCount, 9, 10, 20, 20);
    // Start and end share minute 10, so the stroke climbs from row 187 to row 158 in one column.
    graph.DrawTraceSegment(Trace::FixedCount, 10, 10, 20, 50);
    for (int y = 158; y <= 187; ++y) EXPECT_EQ(At(10, y), kFixedTraceColor) << y;
    EXPECT_EQ(At(10, 157), Grid(10, 157));  // the end point stays for the next segment
    EXPECT_EQ(At(9, 187), kFixedTraceColor);
    EXPECT_EQ(At(11, 170), Grid(11, 170));
}

TEST_F(TrendGraphTest, WrapFrom1440To0IsNotDrawnAcrossTheImage) {
    graph.DrawTraceSegment(Trace::Minute, 1440, 0, 50, 60);
    EXPECT_TRUE(Changed().empty());
    // The skipped segment still asks for a paint.
    EXPECT_EQ(window.repaints.size(), 1u);
    graph.DrawTraceSegment(Trace::Minute, 0, 1, 60, 60);  // the trace goes on from x 0
    EXPECT_EQ(Changed(), (std::vector<Point>{{0, 147}}));
}

TEST_F(TrendGraphTest, UnitChangeLabelAtMinuteZeroDrawsNothing) {
    positions.graphMinute = 0;
    graph.DrawUnitChangeMarker();
    EXPECT_TRUE(Changed().empty());
    EXPECT_TRUE(window.repaints.empty());
}

TEST_F(TrendGraphTest, UnitChangeLabelSitsLeftOfTheCurrentMinute) {
    const Canvas& label = Bitmaps().unitLabel;
    // The three labels go onto the same image, far enough apart that none reaches into the columns
    // checked for another. At minute 5 the label would start at x -5, so only its columns 5 to 9
    // show, at x 0 to 4.
    for (int minute : {5, 300, 1440}) {
        positions.graphMinute = minute;
        graph.DrawUnitChangeMarker();
        for (int y = 0; y < kGraphImageHeight; ++y) {
            for (int x = std::max(0, minute - 12); x < std::min(minute + 2, 1480); ++x) {
                // The label covers 10 columns ending just before the minute, and 127 rows from row
                // 10. The loop also looks two columns past either side to see that the grid is
                // untouched there.
                const bool covered = x >= minute - 10 && x < minute && y >= 10 && y < 137;
                const Rgb expected = covered ? label.Pixel(x - (minute - 10), y - 10) : Grid(x, y);
                ASSERT_EQ(At(x, y), expected) << "minute " << minute << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(window.repaints.size(), 3u);
}

TEST_F(TrendGraphTest, OnlyAThumbDragScrollsTheView) {
    graph.OnGraphScroll(GraphScrollAction::Other, 500);
    EXPECT_EQ(graph.scrollOffset(), 0);
    EXPECT_TRUE(window.repaints.empty());
    graph.OnGraphScroll(GraphScrollAction::ThumbDrag, 1110);
    EXPECT_EQ(graph.scrollOffset(), 1110);
    EXPECT_EQ(window.repaints, std::vector<RepaintArea>{RepaintArea::Graph});
    // The offset is held between 0 and 1110, the last one whose 350 columns end at 1460.
    graph.OnGraphScroll(GraphScrollAction::ThumbDrag, 5000);
    EXPECT_EQ(graph.scrollOffset(), 1110);
    graph.OnGraphScroll(GraphScrollAction::ThumbDrag, -4);
    EXPECT_EQ(graph.scrollOffset(), 0);
}

TEST_F(TrendGraphTest, ViewCopiesThe350ColumnsFromTheOffset) {
    graph.DrawTraceSegment(Trace::Minute, 1200, 1210, 100, 100);
    graph.OnGraphScroll(GraphScrollAction::ThumbDrag, 1110);
    const ImageCopy copy = graph.ViewCopy();
    EXPECT_EQ(copy.from, (Rect{1110, 0, 1460, 223}));
    EXPECT_EQ(copy.to, (Point{40, 135}));
    // A colour used as a marker: a client pixel that still has it was not touched by the copy.
    constexpr Rgb kUnpainted = MakeRgb(1, 1, 1);
    Canvas client(kWindowWidth, kWindowHeight, kUnpainted);
    CopyToWindow(copy, client);
    for (int y = 0; y < 223; ++y) {
        for (int x = 0; x < 350; ++x)
            ASSERT_EQ(client.Pixel(40 + x, 135 + y), At(1110 + x, y)) << x << "," << y;
        EXPECT_EQ(client.Pixel(39, 135 + y), kUnpainted);
        EXPECT_EQ(client.Pixel(390, 135 + y), kUnpainted);
    }
    // Minute 1200 is column 1200 - 1110 = 90 of the view, and height 100 is row 207 - 100 = 107.
    EXPECT_EQ(client.Pixel(40 + 90, 135 + 107), kRed);  // the segment at minute 1200
    EXPECT_EQ(client.Pixel(100, 134), kUnpainted);
    // The view fills client rows 135 to 357, so 134 and 358 are the first rows outside it.
    EXPECT_EQ(client.Pixel(100, 358), kUnpainted);
}

struct StripCase {
    GraphUnit unit;
    int cpmIndex, doseIndex;
    int bitmapId;
    int secondTickRow;  // 57 for four steps, 47 for five
};

class ScaleStrip : public TrendGraphTest, public ::testing::WithParamInterface<StripCase> {};

// Bitmap ids run from 121 to 124 for dose rate and from 125 to 128 for CPM, each by its own index;
// 121 is therefore entry 0 of the strips. In each case the other unit's index differs, so choosing
// by the wrong one fails.
TEST_P(ScaleStrip, FollowsTheUnitAndItsFullScale) {
    const StripCase c = GetParam();
    settings.graphUnit = c.unit;
    settings.cpmFullScaleIndex = c.cpmIndex;
    settings.doseFullScaleIndex = c.doseIndex;
    EXPECT_EQ(StripBitmapId(c.unit, c.cpmIndex, c.doseIndex), c.bitmapId);
    const ImageCopy copy = graph.StripCopy();
    EXPECT_EQ(copy.source, &graph.bitmaps().strips[static_cast<size_t>(c.bitmapId - 121)]);
    EXPECT_EQ(copy.from, (Rect{0, 0, 26, 223}));
    EXPECT_EQ(copy.to, (Point{14, 135}));
    Canvas client(kWindowWidth, kWindowHeight, kWhite);
    CopyToWindow(copy, client);
    std::vector<int> ticks;
    // Ticks are read in the strip's last column, 25. Full scale is row 7 and zero is row 207, so
    // 200 rows in four steps put the second tick at 57 and in five steps at 47.
    for (int y = 0; y < 223; ++y)
        if (client.Pixel(14 + 25, 135 + y) == kRed) ticks.push_back(y);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks.front(), 7);
    EXPECT_EQ(ticks[1], c.secondTickRow);
    EXPECT_EQ(ticks.back(), 207);
}

INSTANTIATE_TEST_SUITE_P(Table, ScaleStrip,
                         ::testing::Values(StripCase{GraphUnit::DoseRate, 2, 0, 121, 57},
                                           StripCase{GraphUnit::DoseRate, 2, 1, 122, 47},
                                           StripCase{GraphUnit::DoseRate, 0, 2, 123, 57},
                                           StripCase{GraphUnit::DoseRate, 0, 3, 124, 47},
                                           StripCase{GraphUnit::Cpm, 0, 1, 125, 57},
                                           StripCase{GraphUnit::Cpm, 1, 1, 126, 47},
                                           StripCase{GraphUnit::Cpm, 2, 1, 127, 57},
                                           StripCase{GraphUnit::Cpm, 3, 1, 128, 47}));

}  // namespace
}  // namespace vx
