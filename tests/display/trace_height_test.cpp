/*
 * Checks how counts and dose rates become trace heights in pixels, for the two graph units and
 * four full-scale indices each. One table covers the minute trace, which gets a whole count, and
 * the other the fixed-count trace, which gets a fractional CPM. Both tests derive the dose as
 * count or CPM divided by the factor and hand over both units' values and indices, so a function
 * that reads the wrong unit's index gives a wrong height. The last test covers values too large
 * for an int.
 */
#include "display/trace_height.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct MinuteCase {
    GraphUnit unit;
    int index;
    int count;
    double factor;
    int height;
};

class MinuteTraceHeightTest : public ::testing::TestWithParam<MinuteCase> {};

TEST_P(MinuteTraceHeightTest, MapsCountToPixels) {
    const MinuteCase c = GetParam();
    const double dose = c.count / c.factor;
    // The other unit's index must not matter: pass a wrong one on purpose.
    const int cpmIndex = c.unit == GraphUnit::Cpm ? c.index : 3 - c.index;
    // 3 - index differs from index for each of 0 to 3 (0 and 3 swap, 1 and 2 swap), so the wrong
    // index never matches by chance.
    const int doseIndex = c.unit == GraphUnit::DoseRate ? c.index : 3 - c.index;
    EXPECT_EQ(MinuteTraceHeight(c.unit, cpmIndex, c.count, doseIndex, dose), c.height);
}

// In CPM the scales are 10, 2, 1 and 1/5 pixels per count. Index 3 cuts instead of rounding: 4
// counts are 0.8 and give 0. In dose rate they are 1000, 200, 100 and 20 pixels per unit.
INSTANTIATE_TEST_SUITE_P(
    Table, MinuteTraceHeightTest,
    ::testing::Values(
        // 30 counts at factor 150 is 0.2 µSv/h: the "0.20" tick of the 1.00 scale.
        MinuteCase{GraphUnit::DoseRate, 1, 30, 150.0, 40},
        MinuteCase{GraphUnit::DoseRate, 0, 30, 150.0, 200},
        MinuteCase{GraphUnit::DoseRate, 2, 30, 150.0, 20},
        MinuteCase{GraphUnit::DoseRate, 3, 30, 150.0, 4},
        // 6.67 rounds to 7 (a plain cut would give 6); 0.48 rounds down to 0.
        MinuteCase{GraphUnit::DoseRate, 0, 1, 150.0, 7},
        MinuteCase{GraphUnit::DoseRate, 1, 12, 5000.0, 0},
        MinuteCase{GraphUnit::Cpm, 0, 25, 150.0, 250}, MinuteCase{GraphUnit::Cpm, 1, 37, 150.0, 74},
        MinuteCase{GraphUnit::Cpm, 2, 137, 150.0, 137}, MinuteCase{GraphUnit::Cpm, 3, 7, 150.0, 1},
        MinuteCase{GraphUnit::Cpm, 3, 4, 150.0, 0},
        MinuteCase{GraphUnit::Cpm, 3, 1000, 150.0, 200}));

struct FixedCase {
    GraphUnit unit;
    int index;
    double cpm;
    double factor;
    int height;
};

class FixedTraceHeightTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedTraceHeightTest, MapsCpmToPixels) {
    const FixedCase c = GetParam();
    const int cpmIndex = c.unit == GraphUnit::Cpm ? c.index : 3 - c.index;
    const int doseIndex = c.unit == GraphUnit::DoseRate ? c.index : 3 - c.index;
    EXPECT_EQ(FixedTraceHeight(c.unit, cpmIndex, c.cpm, doseIndex, c.cpm / c.factor), c.height);
}

INSTANTIATE_TEST_SUITE_P(Table, FixedTraceHeightTest,
                         ::testing::Values(FixedCase{GraphUnit::Cpm, 0, 57.8, 150.0, 578},
                                           FixedCase{GraphUnit::Cpm, 1, 57.8, 150.0, 116},
                                           // Index 2 truncates: 57.8 gives 57, not 58.
                                           FixedCase{GraphUnit::Cpm, 2, 57.8, 150.0, 57},
                                           FixedCase{GraphUnit::Cpm, 3, 57.8, 150.0, 12},
                                           FixedCase{GraphUnit::Cpm, 3, 57.4, 150.0, 11},
                                           FixedCase{GraphUnit::Cpm, 0, 0.04, 150.0, 0},
                                           FixedCase{GraphUnit::Cpm, 0, 0.05, 150.0, 1},
                                           FixedCase{GraphUnit::DoseRate, 0, 57.8, 150.0, 385},
                                           FixedCase{GraphUnit::DoseRate, 1, 57.8, 150.0, 77},
                                           FixedCase{GraphUnit::DoseRate, 2, 57.8, 150.0, 39},
                                           FixedCase{GraphUnit::DoseRate, 3, 57.8, 150.0, 8}));

TEST(TraceHeight, HugeValuesSaturateInsteadOfOverflowing) {
    // 2,000,000,000 x 10 does not fit in 32 bits, so the height stops at the largest int.
    EXPECT_EQ(MinuteTraceHeight(GraphUnit::Cpm, 0, 2'000'000'000, 0, 0.0), 2147483647);
    EXPECT_EQ(FixedTraceHeight(GraphUnit::DoseRate, 0, 0.0, 0, 1e300), 2147483647);
}

}  // namespace
}  // namespace vx
