/*
 * Drives a StallWatch with made-up clock times and block counts, so the loss of a device is tested
 * without hardware or waiting. Each table row resets a new watch and then feeds it looks in order;
 * what a Check returns depends on the looks before it, so the order is part of the case. A
 * separate test sets its own limit and follows the quiet time across a second Reset.
 */
#include "capture/stall_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

struct Look {
    uint32_t ms;
    // A running total, not the blocks since the last look: an unchanged value is quiet time, a
    // smaller one a restarted count.
    uint64_t blocks;
    StallEvent expected;
};

struct StallCase {
    std::string name;
    uint32_t openMs;  // the watch is reset here with 0 blocks
    std::vector<Look> looks;
};

constexpr StallEvent kNone = StallEvent::None;
constexpr StallEvent kLost = StallEvent::Lost;
constexpr StallEvent kBack = StallEvent::Resumed;
// Lies 1500 ms below the top of the 32-bit clock, so adding 2000 wraps to 499.
constexpr uint32_t kNearWrap = 0xFFFFFFFFu - 1500u;

class StallWatchCases : public ::testing::TestWithParam<StallCase> {};

TEST_P(StallWatchCases, ReportsEachLossOnceAndEachReturn) {
    const StallCase& c = GetParam();
    StallWatch watch;
    watch.Reset(c.openMs, 0);
    for (size_t i = 0; i < c.looks.size(); ++i) {
        const Look& look = c.looks[i];
        EXPECT_EQ(watch.Check(look.ms, look.blocks), look.expected) << "look " << i;
        // None says nothing about the state: it comes back while blocks flow and also on looks
        // after a reported loss.
        if (look.expected != kNone) {
            EXPECT_EQ(watch.stalled(), look.expected == kLost) << "look " << i;
        }
    }
}

// The limit here is 3000 ms and counts when reached: quiet since 1000 is a loss at 4000, not at
// 3999. A lower count restarts the quiet time, so 0 blocks at 4500 are lost at 7500. So does a gap
// of 9000 ms between looks, while one of 2000 ms still counts as quiet.
INSTANTIATE_TEST_SUITE_P(
    Table, StallWatchCases,
    ::testing::Values(
        StallCase{"SteadyBlocksNeverStall",
                  0,
                  {{1000, 10, kNone}, {2000, 20, kNone}, {3000, 30, kNone}, {9000, 90, kNone}}},
        StallCase{"QuietJustUnderTheLimitIsNoLoss",
                  0,
                  {{1000, 10, kNone}, {2000, 10, kNone}, {3999, 10, kNone}}},
        StallCase{"QuietForTheLimitIsOneLossOnly",
                  0,
                  {{1000, 10, kNone},
                   {3000, 10, kNone},
                   {4000, 10, kLost},
                   {5000, 10, kNone},
                   {60000, 10, kNone}}},
        StallCase{"ADeviceThatNeverDeliversIsLostFromItsOpen",
                  500,
                  {{1500, 0, kNone}, {3499, 0, kNone}, {3500, 0, kLost}, {4500, 0, kNone}}},
        StallCase{"BlocksAfterALossAreAReturnAndReArm",
                  0,
                  {{1000, 10, kNone},
                   {2500, 10, kNone},
                   {4000, 10, kLost},
                   {5000, 11, kBack},
                   {6000, 20, kNone},
                   {7500, 20, kNone},
                   {8999, 20, kNone},
                   {9000, 20, kLost}}},
        StallCase{"ACountRestartedByAReopenIsNoReturn",
                  0,
                  {{1000, 10, kNone},
                   {2500, 10, kNone},
                   {4000, 10, kLost},
                   {4500, 0, kNone},
                   {6000, 0, kNone},
                   {7000, 0, kNone},
                   {7500, 0, kLost},
                   {7600, 1, kBack}}},
        StallCase{"AGapBetweenLooksIsTheProgramStalledNotTheDevice",
                  0,
                  {{1000, 10, kNone},
                   {10000, 10, kNone},
                   {11000, 10, kNone},
                   {12000, 10, kNone},
                   {13000, 10, kLost}}},
        StallCase{"TheMillisecondWrapIsNoStall",
                  kNearWrap,
                  {{kNearWrap + 1000u, 10, kNone},
                   {kNearWrap + 2000u, 20, kNone},  // past the wrap
                   {kNearWrap + 3000u, 20, kNone},
                   {kNearWrap + 4000u, 20, kNone},
                   {kNearWrap + 4999u, 20, kNone},
                   {kNearWrap + 5000u, 20, kLost}}}),
    [](const ::testing::TestParamInfo<StallCase>& each) { return each.param.name; });

// The second Reset moves the start to 1200, so 2100 is 900 ms of quiet and 2200 is the loss.
TEST(StallWatch, ResetForgetsALossAndTheQuietTime) {
    StallWatch watch(1000);
    watch.Reset(0, 5);
    EXPECT_EQ(watch.Check(1000, 5), kLost);
    EXPECT_EQ(watch.quietMs(), 1000u);
    watch.Reset(1200, 5);
    EXPECT_FALSE(watch.stalled());
    EXPECT_EQ(watch.quietMs(), 0u);
    // The same count after the reset is quiet time again, not a return.
    EXPECT_EQ(watch.Check(2100, 5), kNone);
    EXPECT_EQ(watch.quietMs(), 900u);
    EXPECT_EQ(watch.Check(2200, 5), kLost);
}

}  // namespace
}  // namespace vx
