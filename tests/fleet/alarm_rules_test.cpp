// The alarm levels and the tube fault as pure state over minute doses and block pulses.
#include "fleet/alarm_rules.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using L = AlarmLevel;

struct DoseCase {
    const char* name;
    AlarmLevels levels;
    std::vector<double> doses;
    // (minute index, change) for every change, in order.
    std::vector<std::pair<size_t, AlarmChange>> changes;
};

class MinuteDoses : public testing::TestWithParam<DoseCase> {};

TEST_P(MinuteDoses, GiveExactlyTheseChanges) {
    const DoseCase& c = GetParam();
    AlarmWatch watch;
    std::vector<std::pair<size_t, AlarmChange>> seen;
    for (size_t i = 0; i < c.doses.size(); ++i)
        for (const AlarmChange& change : OnMinuteDose(watch, c.levels, c.doses[i]))
            seen.emplace_back(i, change);
    ASSERT_EQ(seen.size(), c.changes.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, c.changes[i].first) << "change " << i;
        EXPECT_EQ(seen[i].second, c.changes[i].second) << "change " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alarms, MinuteDoses,
    testing::Values(
        DoseCase{"off_by_default", {}, {0.1, 50.0, 0.0}, {}},
        // Reaching the level is enough; falling to 0.8 x is not yet a clear, below it is.
        DoseCase{"raise_at_level_clear_below_80_percent",
                 {0.5, 0.0},
                 {0.4999, 0.5, 0.45, 0.4, 0.3999, 0.5},
                 {{1, {L::Warning, true, 0.5}},
                  {4, {L::Warning, false, 0.3999}},
                  {5, {L::Warning, true, 0.5}}}},
        DoseCase{"no_chatter_around_the_level",
                 {0.5, 0.0},
                 {0.51, 0.49, 0.52, 0.48, 0.5, 0.41},
                 {{0, {L::Warning, true, 0.51}}}},
        // Both levels: the alarm comes on after the warning and goes before it.
        DoseCase{"warning_then_alarm_up_and_down",
                 {0.5, 1.0},
                 {0.2, 0.6, 1.2, 0.85, 0.79, 0.39, 0.1},
                 {{1, {L::Warning, true, 0.6}},
                  {2, {L::Alarm, true, 1.2}},
                  {4, {L::Alarm, false, 0.79}},
                  {5, {L::Warning, false, 0.39}}}},
        DoseCase{"one_minute_jumps_both",
                 {0.5, 1.0},
                 {2.0, 0.0},
                 {{0, {L::Warning, true, 2.0}},
                  {0, {L::Alarm, true, 2.0}},
                  {1, {L::Warning, false, 0.0}},
                  {1, {L::Alarm, false, 0.0}}}}),
    [](const testing::TestParamInfo<DoseCase>& i) { return std::string(i.param.name); });

TEST(MinuteDoses, ALevelSwitchedOffWhileRaisedClearsAtTheNextMinute) {
    AlarmWatch watch;
    ASSERT_EQ(OnMinuteDose(watch, {0.5, 0.0}, 0.9).size(), 1u);
    const auto changes = OnMinuteDose(watch, {0.0, 0.0}, 0.9);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (AlarmChange{L::Warning, false, 0.9}));
}

TEST(FaultSilence, IsTheLongerOfAMinuteAnd12000SecondsByTheFactor) {
    const std::pair<int32_t, double> kCases[] = {{150, 80.0},  {100, 120.0}, {200, 60.0},
                                                 {1000, 60.0}, {1, 12000.0}, {0, 60.0}};
    for (const auto& [factor, seconds] : kCases)
        EXPECT_DOUBLE_EQ(FaultSilenceSeconds(factor), seconds) << "factor " << factor;
}

// Blocks of 0.1 s: a fault after 80 s of silence at factor 150, once, and cleared by a pulse.
TEST(FaultSilence, RaisedOnceAtTheLimitAndClearedByTheNextPulse) {
    AlarmWatch watch;
    std::vector<std::pair<int, AlarmChange>> seen;
    auto block = [&](int i, int64_t pulses) {
        for (const AlarmChange& c : OnBlockPulses(watch, pulses, 0.1, 150)) seen.emplace_back(i, c);
    };
    block(0, 1);                                  // a pulse at 0.1 s
    for (int i = 1; i <= 1200; ++i) block(i, 0);  // two minutes of silence
    block(1201, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 800);  // 80.0 s after the pulse's block
    EXPECT_EQ(seen[0].second.level, L::Fault);
    EXPECT_TRUE(seen[0].second.on);
    EXPECT_NEAR(seen[0].second.value, 80.0, 1e-6);
    EXPECT_EQ(seen[1].first, 1201);
    EXPECT_FALSE(seen[1].second.on);
    EXPECT_NEAR(seen[1].second.value, 120.1, 1e-6);
    EXPECT_FALSE(AnyAlarmActive(watch));
}

TEST(FaultSilence, CountsFromTheStartOfCaptureAndFromARestart) {
    AlarmWatch watch;
    int raisedAt = -1;
    for (int i = 1; i <= 700 && raisedAt < 0; ++i)
        if (!OnBlockPulses(watch, 0, 0.1, 300).empty()) raisedAt = i;
    EXPECT_EQ(raisedAt, 600);  // 60 s with no pulse at all since capture began

    AlarmWatch restarted;
    for (int i = 0; i < 500; ++i) OnBlockPulses(restarted, 0, 0.1, 300);
    RestartSilence(restarted);
    for (int i = 0; i < 599; ++i) EXPECT_TRUE(OnBlockPulses(restarted, 0, 0.1, 300).empty());
    EXPECT_EQ(OnBlockPulses(restarted, 0, 0.1, 300).size(), 1u);
}

}  // namespace
}  // namespace vx
