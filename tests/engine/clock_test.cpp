/*
 * Checks elapsed time, calendar arithmetic and the manual clock, including the wrap of the 32-bit
 * milliseconds.
 */
#include <gtest/gtest.h>

#include "engine/clock.h"

namespace vx {
namespace {

TEST(Clock, ElapsedIsUnsignedAcrossTheWrap) {
    // 0xFFFFFF9C is 100 ms before the wrap, so unsigned subtraction gives 100 + 100 = 200.
    EXPECT_EQ(ElapsedMs(100u, 0xFFFFFF9Cu), 200u);
    EXPECT_EQ(ElapsedMs(5000u, 1000u), 4000u);
}

TEST(Clock, AddSecondsRollsDaysMonthsYears) {
    EXPECT_EQ(AddSeconds({2012, 8, 15, 23, 59, 59}, 1), (LocalTime{2012, 8, 16, 0, 0, 0}));
    EXPECT_EQ(AddSeconds({2012, 12, 31, 23, 0, 0}, 3600), (LocalTime{2013, 1, 1, 0, 0, 0}));
    EXPECT_EQ(AddSeconds({2012, 2, 28, 12, 0, 0}, 86400), (LocalTime{2012, 2, 29, 12, 0, 0}));
    EXPECT_EQ(AddSeconds({2012, 3, 1, 0, 0, 0}, -1), (LocalTime{2012, 2, 29, 23, 59, 59}));
}

TEST(Clock, ManualClockMovesLocalTimeWithMilliseconds) {
    ManualClock c(0xFFFFF000u, {2012, 8, 15, 10, 0, 0});
    c.Advance(0x2000);  // wraps the milliseconds
    EXPECT_EQ(c.NowMs(), 0x1000u);
    // 0x2000 is 8192 ms; local time shows the 8 whole seconds.
    EXPECT_EQ(c.Now(), (LocalTime{2012, 8, 15, 10, 0, 8}));
}

}  // namespace
}  // namespace vx
