/*
 * Checks the scope image pixel by pixel: `DrawScope` runs on a hand-filled history or on none, and
 * the tests read pixels back in client coordinates together with the returned level. Drawing goes
 * from background to dead-time band, threshold and zero lines and finally the trace, so a later
 * layer hides an earlier one. The returned level, kept within 48 pixels either way, also places
 * the marker in the column to the right, where level n lies on row 68 - n. The last tests cover
 * the copies that bring the image to the window.
 */
#include "display/scope_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "display/scope_scale.h"
#include "engine/sample_history.h"
#include "support/recording_window.h"

namespace vx {
namespace {

constexpr Rgb kBackground = MakeRgb(10, 20, 30);
constexpr int kBandRow = 60;  // away from the threshold and zero lines

class ScopeViewTest : public ::testing::Test {
  protected:
    // The startup values arrive after the view has been built. That works because the view reads
    // `settings` when it draws, which also lets a test change them between draws.
    ScopeViewTest() : view(settings, &window, kBackground) { ApplyStartupSettings(settings); }

    // `frames` frames of (left, right) from byte `start` of the history.
    void FillFrames(int start, int frames, int16_t left, int16_t right) {
        // A frame takes four bytes, left sample at offset 0 and right at 2. The caller must keep
        // start + 4 × frames within the history; bytes outside that stretch keep their values.
        for (int f = 0; f < frames; ++f) {
            WriteSample(&history.storage[static_cast<size_t>(start + 4 * f)], left);
            WriteSample(&history.storage[static_cast<size_t>(start + 4 * f + 2)], right);
        }
    }
    // Without a history and with an empty span there is no trace to measure, so the result is the
    // level derived from the threshold instead.
    int32_t DrawEmpty(double zoom, int deadPx = 0, int delayPx = 0) {
        return view.DrawScope(nullptr, -1, 0, 0, 0, zoom, deadPx, delayPx);
    }
    // Spans a whole block of 4410 bytes, for which 1102 filled frames (4408 bytes) are enough. The
    // band covers columns 66 to 78, so an unbroken trace also shows that it is drawn over the
    // band.
    int32_t DrawTone(double zoom, int channels = 2) {
        return view.DrawScope(&history, 0, kBlockBytes, 4, channels, zoom, 8, 52);
    }
    Rgb At(int x, int y) const { return view.ClientPixel(x, y); }
    // Client columns of row `y` inside the scope background holding `color`.
    std::vector<int> ColumnsOf(int y, Rgb color) const {
        std::vector<int> xs;
        // Starts at column 14, one left of the plot, where the band's outline can lie, and ends at
        // 190, before the marker column.
        for (int x = kScopeAreaRect.left; x < kScopeX + kScopeWidth; ++x)
            if (At(x, y) == color) xs.push_back(x);
        return xs;
    }
    // Both ends are included and the order is ascending, to compare directly with `ColumnsOf`;
    // empty when `to` is below `from`.
    std::vector<int> Range(int from, int to) const {
        std::vector<int> v;
        for (int x = from; x <= to; ++x) v.push_back(x);
        return v;
    }

    CounterSettings settings;
    test::RecordingWindow window;
    SampleHistory history;
    // Must stay declared after `settings` and `window`, which its constructor receives.
    ScopeView view;
};

struct ScaleCase {
    double zoom;
    int32_t scale;
};

class ScopeScaleTable : public ::testing::TestWithParam<ScaleCase> {};

// The scale is 1365 / zoom cut to a whole number, such as 1365 / 7 = 195. A zoom of zero, below
// zero or NaN counts as 1, and the result stays within 1..2147483647, so it can serve as a
// divisor.
TEST_P(ScopeScaleTable, IsAPositiveIntegerForEveryZoom) {
    EXPECT_EQ(ScopeScale(GetParam().zoom), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScopeScaleTable,
    ::testing::Values(ScaleCase{0.5, 2730}, ScaleCase{1, 1365}, ScaleCase{2, 682},
                      ScaleCase{3, 455}, ScaleCase{4, 341}, ScaleCase{5, 273}, ScaleCase{10, 136},
                      ScaleCase{7, 195},
                      // Hand-edited zooms: no division by zero, never below 1.
                      ScaleCase{0, 1365}, ScaleCase{-1, 1365},
                      ScaleCase{std::numeric_limits<double>::quiet_NaN(), 1365}, ScaleCase{1e9, 1},
                      ScaleCase{1365, 1}, ScaleCase{1e-300, 2147483647}));

// The threshold is doubled before scaling: trunc(16000 / 682) = 23, which puts the line on row 68
// - 23 = 45. The returned 25 is 48 - 23.
TEST_F(ScopeViewTest, StartupDrawsBackgroundBandAndLinesAndReturnsTheThresholdsDistance) {
    // Zoom 2, threshold 8000: scale 682, thresholdPx 23, line at y 45.
    EXPECT_EQ(DrawEmpty(2.0), 25);
    // The rectangle's right and bottom edges are exclusive, so the outline lies on columns 14 and
    // 18 and on rows 20 and 115, with the fill between them.
    EXPECT_EQ(ColumnsOf(kBandRow, kDeadBandFill), Range(15, 17));  // band (14, 20)-(19, 116)
    EXPECT_EQ(At(14, kBandRow), kBlack);
    EXPECT_EQ(At(18, kBandRow), kBlack);
    EXPECT_EQ(At(15, 21), kDeadBandFill);
    EXPECT_EQ(At(15, 20), kBlack);
    EXPECT_EQ(At(15, 115), kBlack);
    EXPECT_EQ(At(15, 116), kBackground);
    EXPECT_EQ(ColumnsOf(45, kThresholdLine), Range(15, 190));
    EXPECT_EQ(ColumnsOf(68, kZeroLine), Range(15, 190));
    EXPECT_TRUE(ColumnsOf(kBandRow + 20, kScopeTrace).empty());
    // A draw requests exactly these two repaints, in this order.
    EXPECT_EQ(window.repaints,
              (std::vector<RepaintArea>{RepaintArea::Scope, RepaintArea::ScopeMarker}));
}

struct BandCase {
    int deadPx, delayPx;
    int left, right;  // the band rectangle's left and right edges
};

class DeadTimeBand : public ScopeViewTest, public ::testing::WithParamInterface<BandCase> {};

// The left edge is 14 + delayPx and the right edge is left + deadPx + 5, limited to 193. For the
// Tone defaults that is 14 + 8 = 22 and 22 + 52 + 5 = 79.
TEST_P(DeadTimeBand, CoversTheRectangleFromOneLeftOfTheTrigger) {
    const BandCase c = GetParam();
    DrawEmpty(2.0, c.deadPx, c.delayPx);
    // The part that reaches into the marker column is erased with it.
    const int lastFill = std::min(c.right - 2, kMarkerColumnX - 1);
    EXPECT_EQ(ColumnsOf(kBandRow, kDeadBandFill), Range(c.left + 1, lastFill));
    EXPECT_EQ(ColumnsOf(21, kDeadBandFill), Range(c.left + 1, lastFill));
    EXPECT_EQ(ColumnsOf(114, kDeadBandFill), Range(c.left + 1, lastFill));
    EXPECT_EQ(At(c.left, kBandRow), kBlack);
    EXPECT_EQ(At(c.right - 1, kBandRow), c.right - 1 < kMarkerColumnX ? kBlack : kBackground);
}

INSTANTIATE_TEST_SUITE_P(Table, DeadTimeBand,
                         ::testing::Values(BandCase{0, 0, 14, 19},        // startup
                                           BandCase{52, 8, 22, 79},       // Tone defaults
                                           BandCase{5, 55, 69, 79},       // Pulse defaults
                                           BandCase{200, 100, 114, 193},  // right edge clamped
                                           BandCase{5, 170, 184, 193}));

TEST_F(ScopeViewTest, BandAtTheRightEdgeLeavesOnlyItsOutlineInTheScope) {
    // delayPx >= 176 collapses the band to (190, 20)-(193, 116); the marker column it reaches
    // into is erased.
    DrawEmpty(2.0, 8, 176);
    EXPECT_TRUE(ColumnsOf(kBandRow, kDeadBandFill).empty());
    EXPECT_EQ(At(190, kBandRow), kBlack);
    EXPECT_EQ(At(191, kBandRow), kBackground);
    EXPECT_EQ(At(192, kBandRow), kBackground);
    DrawEmpty(2.0, 8, 5000);
    EXPECT_TRUE(ColumnsOf(kBandRow, kDeadBandFill).empty());
}

struct ThresholdCase {
    int32_t threshold;
    double zoom;
    int row;
};

class ThresholdLine : public ScopeViewTest, public ::testing::WithParamInterface<ThresholdCase> {};

// The distance is trunc(2 × threshold / scale), at most 48: 10000 / 1365 gives 7 and row 61.
// Truncation is toward zero, so -4000 / 682 gives -5 and row 73.
TEST_P(ThresholdLine, SitsThresholdPxAboveTheZeroLine) {
    settings.triggerThreshold = GetParam().threshold;
    DrawEmpty(GetParam().zoom);
    // Column 100 is clear of the band at columns 14 to 18, and going through the rows shows that
    // the line is one pixel high.
    for (int y = 20; y < 116; ++y)
        EXPECT_EQ(At(100, y) == kThresholdLine, y == GetParam().row) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Table, ThresholdLine,
                         ::testing::Values(ThresholdCase{8000, 2.0, 45},
                                           ThresholdCase{32767, 10.0, 20},  // 481 px: top row
                                           ThresholdCase{5000, 1.0, 61},
                                           ThresholdCase{-2000, 2.0, 73}));

// With two channels the trace plots the sum of both samples. 8000 + 8000 equals the doubled
// threshold, which is why trace and line meet on one row.
TEST_F(ScopeViewTest, SameSampleOnBothChannelsReachesTheThresholdLine) {
    FillFrames(0, 1102, 8000, 8000);
    EXPECT_EQ(DrawTone(2.0), 23);  // trunc(16000 / 682)
    // The trace runs on the threshold's row 45 up to its last, undrawn point.
    EXPECT_EQ(ColumnsOf(45, kScopeTrace), Range(15, 189));
    EXPECT_EQ(At(190, 45), kThresholdLine);
    // The first segment rises from the left end of the zero line.
    for (int y = 46; y <= 68; ++y) EXPECT_EQ(At(15, y), kScopeTrace) << y;
}

// The right sample is ignored, so the level comes from 8000 instead of 16000 and the trace runs on
// row 57.
TEST_F(ScopeViewTest, OneChannelPlotsTheFirstSampleAlone) {
    FillFrames(0, 1102, 8000, 8000);
    EXPECT_EQ(DrawTone(2.0, 1), 11);  // trunc(8000 / 682)
    EXPECT_EQ(ColumnsOf(68 - 11, kScopeTrace), Range(15, 189));
}

struct ClampCase {
    int16_t sample;
    int32_t level;
    int row;
};

class ClampedTrace : public ScopeViewTest, public ::testing::WithParamInterface<ClampCase> {};

// Both channels hold the sample, so the level is trunc(2 × sample / 682): -681 gives -1362 / 682 =
// -1, and -682 gives exactly -2. Full scale would be 96 pixels and is cut to 48.
TEST_P(ClampedTrace, GoesNoFurtherThan48Pixels) {
    FillFrames(0, 1102, GetParam().sample, GetParam().sample);
    EXPECT_EQ(DrawTone(2.0), GetParam().level);
    EXPECT_EQ(ColumnsOf(GetParam().row, kScopeTrace), Range(15, 189));
}

INSTANTIATE_TEST_SUITE_P(Table, ClampedTrace,
                         ::testing::Values(ClampCase{32767, 48, 20}, ClampCase{-32768, -48, 116},
                                           ClampCase{-340, 0, 68}, ClampCase{-681, -1, 69},
                                           ClampCase{-682, -2, 70}));

// 1102 frames over 176 columns are about six to a column. The odd frames reach 6820 / 682 = 10
// pixels, row 58, so row 57 must stay free of the trace.
TEST_F(ScopeViewTest, ToneShowsVerticalStrokesBetweenTheFramesOfAColumn) {
    // Six frames per column: alternate 0 and a level 10 pixels up.
    for (int f = 0; f < 1102; ++f) {
        const auto v = static_cast<int16_t>(f % 2 == 0 ? 0 : 3410);
        FillFrames(4 * f, 1, v, v);
    }
    DrawTone(2.0);
    for (int y = 59; y <= 68; ++y) EXPECT_EQ(At(100, y), kScopeTrace) << y;
    EXPECT_NE(At(100, 57), kScopeTrace);
}

// Level -48 falls on row 116, one below the last row inside the scope. The next draw has to erase
// that row too, or the old trace would remain there.
TEST_F(ScopeViewTest, RowBelowTheScopeHoldsOnlyTheLatestClampedTrace) {
    FillFrames(0, 1102, -32768, -32768);
    DrawTone(2.0);
    FillFrames(0, 1102, 0, 0);
    DrawTone(2.0);
    EXPECT_TRUE(ColumnsOf(116, kScopeTrace).empty());
    EXPECT_EQ(At(100, 116), kBackground);
}

TEST_F(ScopeViewTest, ReadsNothingBeyondTheHistory) {
    // A start near the end: the trace stops where the history does (ASan watches the reads).
    FillFrames(kHistoryBytes - 40, 10, 8000, 8000);
    // Exactly ten 4-byte frames are left, although the span asks for a whole block.
    EXPECT_EQ(view.DrawScope(&history, kHistoryBytes - 40, kBlockBytes, 4, 2, 2.0, 8, 52), 23);
    // Three bytes cannot hold a frame, so nothing is plotted and the result is the threshold's 48
    // - 23 = 25.
    EXPECT_EQ(view.DrawScope(&history, kHistoryBytes - 3, kBlockBytes, 4, 2, 2.0, 8, 52), 25);
    EXPECT_EQ(view.DrawScope(&history, kHistoryBytes, kBlockBytes, 4, 2, 2.0, 8, 52), 25);
    // One-byte frames over the whole history: the last read is the final sample, 8000 twice.
    EXPECT_EQ(view.DrawScope(&history, 0, std::numeric_limits<int32_t>::max(), 1, 2, 2.0, 8, 52),
              23);
}

TEST_F(ScopeViewTest, HandEditedZoomsAndSpansDrawWithoutFailing) {
    FillFrames(0, 1102, 8000, 8000);
    for (double zoom : {0.0, -1.0, std::nan(""), 1e9, 1e-300}) {
        const int32_t level = DrawTone(zoom);
        EXPECT_GE(level, -48);
        EXPECT_LE(level, 48);
    }
    // Twice the lowest 32-bit value, or the highest plus the band's margin, does not fit in 32
    // bits, so these arguments would expose an overflow in the drawing's sums.
    settings.triggerThreshold = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(view.DrawScope(nullptr, -1, 0, 0, 0, 2.0, std::numeric_limits<int32_t>::max(),
                             std::numeric_limits<int32_t>::min()),
              48);
}

// The base lies ten rows above the level line, or below it when the polarity is inverted, and
// spans columns 195 to 203 around the apex column 199.
TEST_F(ScopeViewTest, MarkerTrianglePointsOntoTheLevelLine) {
    for (int inverted : {0, 1}) {
        settings.polarityInverted = inverted;
        view.DrawMarker(0);  // y 68
        const int base = inverted ? 78 : 58;
        for (int x = 191; x < 206; ++x) EXPECT_EQ(At(x, 68), kBlack) << x;
        for (int x = 191; x < 206; ++x)
            EXPECT_EQ(At(x, base) == kBlack, x >= 195 && x <= 203) << x << " inverted " << inverted;
        // Between the apex and the base every row has the two sides, one left and one right
        // of the apex column once they have parted.
        for (int k = 1; k < 10; ++k) {
            const int y = inverted ? 68 + k : 68 - k;
            int left = 0, right = 0, ink = 0;
            for (int x = 191; x < 206; ++x) {
                if (At(x, y) != kBlack) continue;
                ++ink;
                if (x < 199) ++left;
                if (x > 199) ++right;
                EXPECT_GE(x, 195);
                EXPECT_LE(x, 203);
            }
            EXPECT_GE(ink, 1) << "row " << y;
            // Close to the apex the two sides can share column 199, so one pixel on each side is
            // required only from the third row on.
            if (k >= 3) {
                EXPECT_EQ(left, 1) << "row " << y;
                EXPECT_EQ(right, 1) << "row " << y;
            }
        }
        // Nothing on the other side of the line.
        const int beyond = inverted ? 58 : 78;
        for (int x = 191; x < 206; ++x) EXPECT_EQ(At(x, beyond), kBackground);
    }
}

TEST_F(ScopeViewTest, MarkerFollowsTheReturnedLevelAndClipsToItsColumn) {
    FillFrames(0, 1102, 8000, 8000);
    DrawTone(2.0);  // level 23: marker line at y 45
    EXPECT_EQ(At(200, 45), kBlack);
    EXPECT_EQ(At(200, 68), kBackground);
    // A new marker clears the column first; otherwise the line left on row 45 by the draw above
    // would still show.
    view.DrawMarker(-48);  // y 116, base 106
    EXPECT_EQ(At(191, 116), kBlack);
    EXPECT_EQ(At(191, 45), kBackground);
    // 68 minus this level does not fit in 32 bits, so the row must be found without overflowing.
    view.DrawMarker(std::numeric_limits<int32_t>::min());  // far below: nothing to draw
    for (int y = 16; y < 120; ++y) EXPECT_EQ(At(191, y), kBackground);
}

// A source rectangle is the client rectangle minus the origin: the marker's corner (191, 16)
// becomes (177, 0). The scope area ends at client row 116, so the lowest clamped trace is copied
// along with it.
TEST(ScopeViewLayout, ImageMapsClientCoordinates) {
    EXPECT_EQ(ScopeView::kOrigin, (Point{14, 16}));
    EXPECT_EQ(ScopeView::SourceRect(kScopeAreaRect), (Rect{0, 4, 177, 101}));
    EXPECT_EQ(ScopeView::SourceRect(kScopeMarkerRect), (Rect{177, 0, 192, 104}));
}

TEST_F(ScopeViewTest, PaintCopiesPutTheImageBackWhereItWasDrawn) {
    FillFrames(0, 1102, 8000, 8000);
    DrawTone(2.0);
    // A colour that the drawing does not use, so a pixel missed by the copies, or written outside
    // their rectangles, stands out.
    constexpr Rgb kUnpainted = MakeRgb(1, 1, 1);
    Canvas client(kWindowWidth, kWindowHeight, kUnpainted);
    CopyToWindow(view.AreaCopy(), client);
    CopyToWindow(view.MarkerCopy(), client);
    // The loops run past the marker's right and bottom edges, at 206 and 120, to catch a copy that
    // spills over.
    for (int y = 0; y < 130; ++y) {
        for (int x = 0; x < 220; ++x) {
            const bool area = kScopeAreaRect.Contains(x, y) || kScopeMarkerRect.Contains(x, y);
            // ASSERT ends the test at the first wrong pixel instead of reporting thousands.
            ASSERT_EQ(client.Pixel(x, y), area ? At(x, y) : kUnpainted) << x << "," << y;
        }
    }
    EXPECT_EQ(client.Pixel(100, 45), kScopeTrace);
    EXPECT_EQ(client.Pixel(200, 45), kBlack);  // the marker line
}

}  // namespace
}  // namespace vx
