// The relative alarm: the exact Poisson tail and bound, and a recent rise against the counter's
// own background of the day before.
#include <gtest/gtest.h>

#include <cmath>

#include "fleet/alarm_watcher.h"
#include "fleet/rise_rules.h"
#include "outputs/poisson_interval.h"

namespace vx {
namespace {

TEST(RiseRules, ThePoissonTailIsExact) {
    EXPECT_DOUBLE_EQ(PoissonTailAtLeast(0, 3.0), 1.0);
    EXPECT_NEAR(PoissonTailAtLeast(1, 2.0), 1.0 - std::exp(-2.0), 1e-12);
    EXPECT_NEAR(PoissonTailAtLeast(3, 2.0), 1.0 - 5.0 * std::exp(-2.0), 1e-12);
    EXPECT_DOUBLE_EQ(PoissonTailAtLeast(4, 0.0), 0.0);
}

TEST(RiseRules, TheBoundIsTheFirstCountRarerThanTheOdds) {
    // A day at 20 CPM, judged over ten minutes.
    const int64_t counts = 20 * 1440;
    const double seconds = 86400.0;
    for (const double odds : {1e-6, 0.05}) {
        SCOPED_TRACE(odds);
        const int64_t bound = RiseBoundCount(counts, seconds, 600.0, odds);
        const double mean = GarwoodInterval(counts).high / seconds * 600.0;
        EXPECT_LE(PoissonTailAtLeast(bound, mean), odds);
        EXPECT_GT(PoissonTailAtLeast(bound - 1, mean), odds);
        EXPECT_GT(bound, 200);
    }
}

// A day of background at `cpm`, then `rise` minutes at `riseCpm`: the changes, in order, with the
// minute (1-based, after the background) each came at.
std::vector<std::pair<int, bool>> Changes(int backgroundMinutes, int cpm,
                                          const std::vector<int>& after, int recentMinutes = 10) {
    RiseWatch w;
    w.recentMinutes = recentMinutes;
    std::vector<std::pair<int, bool>> changes;
    for (int i = 0; i < backgroundMinutes; ++i) EXPECT_FALSE(OnMinuteRise(w, cpm, 60.0));
    for (size_t i = 0; i < after.size(); ++i)
        if (const auto c = OnMinuteRise(w, after[i], 60.0)) {
            EXPECT_EQ(c->level, AlarmLevel::Rise);
            changes.emplace_back(static_cast<int>(i) + 1, c->on);
        }
    return changes;
}

TEST(RiseRules, ARealRiseIsCaughtAndClearedAndTheBackgroundAloneIsNot) {
    const std::vector<int> steady(60, 20);
    EXPECT_TRUE(Changes(1440, 20, steady).empty());
    // 20 -> 32 CPM: 320 counts in ten minutes where the background gives about 200.
    std::vector<int> rise(15, 32);
    rise.insert(rise.end(), 20, 20);
    const auto changes = Changes(1440, 20, rise);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].second);
    EXPECT_LE(changes[0].first, 10);
    EXPECT_FALSE(changes[1].second);
    EXPECT_GT(changes[1].first, 15);
    // A rise of a quarter over ten minutes is within what a background of 20 CPM does.
    EXPECT_TRUE(Changes(1440, 20, std::vector<int>(30, 25)).empty());
}

TEST(RiseRules, NothingIsJudgedWithoutAnHourOfBackgroundOrWhenOff) {
    EXPECT_TRUE(Changes(kRiseMinBackgroundMinutes - 1, 20, {200}, 1).empty());
    EXPECT_EQ(Changes(kRiseMinBackgroundMinutes, 20, {200}, 1).size(), 1u);
    EXPECT_TRUE(Changes(1440, 20, std::vector<int>(30, 200), 0).empty());
}

TEST(RiseRules, ARaisedRiseIsNotLearntAsBackground) {
    RiseWatch w;
    w.recentMinutes = 1;
    for (int i = 0; i < 120; ++i) OnMinuteRise(w, 20, 60.0);
    ASSERT_TRUE(OnMinuteRise(w, 100, 60.0));
    const int64_t learnt = w.backgroundCounts;
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(OnMinuteRise(w, 100, 60.0));
    EXPECT_EQ(w.backgroundCounts, learnt);
    EXPECT_TRUE(w.active);
}

TEST(RiseRules, TheWatcherTellsItAsAnAlarmOfItsOwnLevel) {
    CounterSettings settings;
    ManualClock clock(0, LocalTime{2024, 1, 15, 10, 0, 0, 0});
    AlarmWatcher watcher(settings, clock);
    watcher.SetRiseMinutes(5);
    MeasurementBus bus;
    struct Heard final : MeasurementListener {
        void OnAlarm(const AlarmRaised& e) override { alarms.push_back(e); }
        std::vector<AlarmRaised> alarms;
    } heard;
    bus.AttachAddition(&heard);
    MinuteClosed m;
    m.blocks = 600;
    m.conversionFactor = 150;
    for (int i = 0; i < 200; ++i) {
        m.count = i < 190 ? 30 : 90;
        watcher.OnMinuteClosed(m);
        watcher.PublishPending(bus);
    }
    ASSERT_EQ(heard.alarms.size(), 1u);
    const AlarmRaised& a = heard.alarms[0];
    EXPECT_EQ(std::string(AlarmLevelName(a.level)), "rise");
    EXPECT_TRUE(a.active);
    EXPECT_GT(a.value, a.threshold);
    EXPECT_GT(a.threshold, 30.0);
    EXPECT_NE(a.text.find("rise: the recent mean"), std::string::npos) << a.text;
    EXPECT_TRUE(AnyAlarmActive(watcher.watch()));
}

}  // namespace
}  // namespace vx
