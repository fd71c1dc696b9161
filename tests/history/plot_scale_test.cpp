/*
 * Checks the arithmetic behind the plot's axes: tick steps and positions, the value range, and
 * zooming and panning within limits. Ranges are plain pairs of low and high; time ranges are in
 * UTC seconds, with the zone offset passed separately.
 */
#include "history/plot_scale.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(PlotScale, NiceStepTable) {
    // The span divided by the ticks is rounded up to 1, 2 or 5 times a power of ten: 144.6 / 5 =
    // 28.92 gives 50, and 1 / 4 = 0.25 gives 0.5. A span of zero or less gives 1.
    const struct {
        double span;
        int ticks;
        double step;
    } cases[] = {{10, 5, 2}, {100, 5, 20},   {1, 4, 0.5}, {0.3, 6, 0.05},
                 {7, 7, 1},  {144.6, 5, 50}, {0, 5, 1},   {-3, 5, 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NiceStep(c.span, c.ticks), c.step) << c.span;
}

TEST(PlotScale, ValueTicksAreTheStepsInsideTheRange) {
    EXPECT_EQ(ValueTicks({0, 150}, 5), (std::vector<double>{0, 50, 100, 150}));
    const std::vector<double> small = ValueTicks({0.05, 0.31}, 5);
    ASSERT_EQ(small.size(), 3u);
    // Multiples of 0.1 are not exact in binary, hence the tolerance.
    for (size_t i = 0; i < small.size(); ++i) EXPECT_NEAR(small[i], 0.1 * double(i + 1), 1e-12);
}

TEST(PlotScale, TimeTicksFallOnTheLocalClock) {
    EXPECT_DOUBLE_EQ(TimeStep(3600, 6), 600);
    EXPECT_DOUBLE_EQ(TimeStep(86400, 8), 10800);
    // 86400 / 5 = 17280 s is rounded up to a step that fits the clock, 6 h.
    EXPECT_DOUBLE_EQ(TimeStep(86400, 5), 21600);
    EXPECT_DOUBLE_EQ(TimeStep(300, 6), 60);
    // 00:10 to 06:10 UTC in a +09:00 zone: 3 h steps at 09:00 and 12:00 local, 00:00 and 03:00 UTC.
    const std::vector<double> ticks = TimeTicks({600, 600 + 6 * 3600}, 2, 9 * 3600);
    EXPECT_EQ(ticks, (std::vector<double>{10800, 21600}));
    // +05:30: whole local hours are at :30 UTC.
    EXPECT_EQ(TimeTicks({0, 7200}, 2, 19800), (std::vector<double>{1800, 5400}));
}

TEST(PlotScale, ValueRangeStartsAtZeroAndEndsNiceAboveTheTop) {
    EXPECT_EQ(ValueRangeFor(144.6, 1), (AxisRange{0, 160}));
    EXPECT_DOUBLE_EQ(ValueRangeFor(0.964, 0.01).hi, 1.2);
    // The second argument is the least top, so an all-zero plot still has a height.
    EXPECT_EQ(ValueRangeFor(0, 10), (AxisRange{0, 10}));
}

TEST(PlotScale, ZoomKeepsTheAnchorAndTheLimits) {
    const AxisRange all{0, 1000};
    // The anchor keeps its relative place: 500 stays in the middle of the halved range.
    EXPECT_EQ(Zoom({0, 1000}, 500, 0.5, all, 10), (AxisRange{250, 750}));
    EXPECT_EQ(Zoom({0, 1000}, 0, 0.5, all, 10), (AxisRange{0, 500}));
    // A hundredth of 100 would be 1, so the least width of 10 applies, still centred on 250.
    EXPECT_EQ(Zoom({200, 300}, 250, 0.01, all, 10), (AxisRange{245, 255}));  // no narrower
    EXPECT_EQ(Zoom({800, 1000}, 1000, 4, all, 10), (AxisRange{200, 1000}));
    EXPECT_EQ(Zoom({0, 1000}, 300, 3, all, 10), all);  // no wider
}

TEST(PlotScale, PanStopsAtTheEnds) {
    const AxisRange all{0, 1000};
    EXPECT_EQ(Pan({100, 200}, 50, all), (AxisRange{150, 250}));
    // The shift is cut to -100, so the width stays 100 instead of being squeezed at the end.
    EXPECT_EQ(Pan({100, 200}, -500, all), (AxisRange{0, 100}));
    EXPECT_EQ(Pan({100, 200}, 5000, all), (AxisRange{900, 1000}));
}

}  // namespace
}  // namespace vx
