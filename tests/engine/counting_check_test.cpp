// The live check of the counting, fed pulse trains of known shape block by block as the
// detector hands them out: a tube's random clicks raise nothing over a day; clicks counted
// twice, counts locked to the mains and bursts are named within minutes; a new dead time
// starts the check over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/counting_check.h"
#include "engine/interval_test.h"

namespace vx {

namespace {

constexpr int32_t kFrames = 1102;  // a scanned block

// A pulse train as frame numbers of the stream, rising; the detector's dead time applied.
struct Train {
    double cpm = 30.0;
    double echoMs = 0.0;      // > 0: every click counted again this long after it
    double mainsHz = 0.0;     // > 0: a pulse at every mains period besides
    double burstEvery = 0.0;  // > 0: 20 extra pulses in one second, every so many seconds
    uint64_t seed = 7;
};

struct Fed {
    std::vector<CountingChange> changes;
    std::vector<double> minutes;  // when each change came, minutes from the start
};

Fed Feed(const Train& t, double minutes, int32_t deadFrames, CountingCheck& check) {
    std::mt19937_64 rng(t.seed);
    std::exponential_distribution<double> gap(t.cpm / 60.0 / 11025.0);
    const auto blocks = static_cast<int64_t>(minutes * 600.0);
    double nextClick = gap(rng);
    double nextMains = t.mainsHz > 0 ? 11025.0 / t.mainsHz : 1e300;
    std::vector<int64_t> pending;
    int64_t lastCounted = -1000000;
    Fed fed;
    std::vector<int32_t> inBlock;
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t from = b * kFrames, to = from + kFrames;
        while (nextClick < static_cast<double>(to)) {
            const auto at = static_cast<int64_t>(nextClick);
            pending.push_back(at);
            if (t.echoMs > 0) pending.push_back(at + static_cast<int64_t>(t.echoMs * 11.025));
            nextClick += gap(rng);
        }
        while (nextMains < static_cast<double>(to)) {
            pending.push_back(static_cast<int64_t>(nextMains));
            nextMains += 11025.0 / t.mainsHz;
        }
        // A second of interference: twenty pulses, 54 ms apart.
        if (t.burstEvery > 0 && b % static_cast<int64_t>(t.burstEvery * 10) < 10) {
            pending.push_back(from + 100);
            pending.push_back(from + 700);
        }
        std::sort(pending.begin(), pending.end());
        inBlock.clear();
        std::vector<int64_t> later;
        for (int64_t at : pending) {
            if (at >= to) {
                later.push_back(at);
                continue;
            }
            if (at - lastCounted <= deadFrames) continue;
            lastCounted = at;
            inBlock.push_back(static_cast<int32_t>(at - from));
        }
        pending.swap(later);
        if (auto change = CheckBlock(check, inBlock.data(), inBlock.size(), kFrames, deadFrames)) {
            fed.changes.push_back(*change);
            fed.minutes.push_back(static_cast<double>(b) / 600.0);
        }
    }
    return fed;
}

struct CleanCase {
    const char* name;
    double cpm;
    int32_t deadFrames;
};

class CleanCounting : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanCounting, RaisesNothingInADay) {
    CountingCheck check;
    Train t;
    t.cpm = GetParam().cpm;
    const Fed fed = Feed(t, 24 * 60, GetParam().deadFrames, check);
    EXPECT_TRUE(fed.changes.empty()) << fed.changes.front().text;
    EXPECT_NEAR(check.last.ratePerSecond, t.cpm / 60.0, 0.25 * t.cpm / 60.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, CleanCounting,
                         ::testing::Values(CleanCase{"cpm30_pulse", 30, 5},
                                           CleanCase{"cpm3000_pulse", 3000, 5},
                                           CleanCase{"cpm3000_tone", 3000, 330},
                                           CleanCase{"cpm600_pulse", 600, 20}),
                         [](const auto& p) { return std::string(p.param.name); });

struct FaultCase {
    const char* name;
    Train train;
    int32_t deadFrames;
    CountingFault fault;
    double withinMinutes;
};

class WrongCounting : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WrongCounting, IsNamedWithinMinutesAndNeverChangesASetting) {
    const FaultCase& c = GetParam();
    CountingCheck check;
    const Fed fed = Feed(c.train, 20, c.deadFrames, check);
    ASSERT_FALSE(fed.changes.empty());
    EXPECT_EQ(fed.changes.front().fault, c.fault) << fed.changes.front().text;
    EXPECT_LE(fed.minutes.front(), c.withinMinutes);
    EXPECT_EQ(check.deadFrames, c.deadFrames);
    EXPECT_FALSE(fed.changes.front().text.empty());
}

Train Echo(double cpm, double ms) {
    Train t;
    t.cpm = cpm;
    t.echoMs = ms;
    return t;
}

Train Mains(double cpm, double hz) {
    Train t;
    t.cpm = cpm;
    t.mainsHz = hz;
    return t;
}

Train Bursts(double cpm, double every) {
    Train t;
    t.cpm = cpm;
    t.burstEvery = every;
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WrongCounting,
    ::testing::Values(
        FaultCase{"ringing_twice_30cpm", Echo(30, 3.0), 5, CountingFault::DoubleCounts, 2.0},
        FaultCase{"ringing_twice_3000cpm", Echo(3000, 1.5), 5, CountingFault::DoubleCounts, 2.0},
        FaultCase{"hum_50hz", Mains(30, 50), 5, CountingFault::Mains, 2.0},
        FaultCase{"hum_60hz", Mains(60, 60), 20, CountingFault::Mains, 2.0},
        FaultCase{"bursts", Bursts(60, 30), 5, CountingFault::Bursts, 10.0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CountingCheckLifecycle, ANewDeadTimeStartsOverAndTheFaultIsTakenBackOnceClean) {
    CountingCheck check;
    const Fed wrong = Feed(Echo(300, 2.0), 3, 5, check);
    ASSERT_FALSE(wrong.changes.empty());
    EXPECT_EQ(check.fault, CountingFault::DoubleCounts);
    // The user lengthens the dead time past the echo: the old intervals are dropped, and once
    // the new ones look clean for a minute the fault is taken back.
    Train fixed = Echo(300, 2.0);
    fixed.seed = 8;
    const Fed after = Feed(fixed, 5, 40, check);
    EXPECT_EQ(check.deadFrames, 40);
    ASSERT_EQ(after.changes.size(), 1u);
    EXPECT_EQ(after.changes[0].fault, CountingFault::None);
    EXPECT_EQ(after.changes[0].previous, CountingFault::DoubleCounts);
    EXPECT_EQ(check.fault, CountingFault::None);
}

TEST(IntervalTest, ExponentialIntervalsShowNoExcessAndAFixedEchoDoes) {
    std::mt19937_64 rng(3);
    std::exponential_distribution<double> gap(1.0 / 2000.0);
    std::vector<int64_t> random, echoed;
    for (int i = 0; i < 2000; ++i) {
        const auto g = static_cast<int64_t>(gap(rng)) + 6;
        random.push_back(g);
        echoed.push_back(i % 2 ? g : 40);
    }
    const IntervalFindings clean = TestIntervals(random, 5);
    EXPECT_LT(std::abs(clean.shortExcessSigma), 4.0);
    EXPECT_FALSE(clean.DoubleCounts());
    EXPECT_NEAR(clean.ratePerSecond, 11025.0 / 2000.0, 0.6);
    const IntervalFindings twice = TestIntervals(echoed, 5);
    EXPECT_TRUE(twice.DoubleCounts());
    EXPECT_GT(twice.shortObserved, 900);
}

TEST(IntervalTest, DispersionOfPoissonCountsIsNearOneAndOfPairsNearTwo) {
    std::mt19937_64 rng(5);
    std::poisson_distribution<int64_t> counts(4.0);
    std::vector<int64_t> single, paired;
    for (int i = 0; i < 3000; ++i) {
        const int64_t c = counts(rng);
        single.push_back(c);
        paired.push_back(2 * c);
    }
    EXPECT_NEAR(DispersionIndex(single), 1.0, 5 * DispersionSpread(3000));
    EXPECT_NEAR(DispersionIndex(paired), 2.0, 0.15);
}

}  // namespace

}  // namespace vx

namespace vx {
namespace {

// A pulser beating once a second is 50 whole mains periods: steady, not locked to the mains;
// counts on every mains period are.
TEST(IntervalTest, APulsersSteadyBeatIsNoMainsButTheMainsPeriodIs) {
    const std::vector<int64_t> pulser(200, 11020);
    EXPECT_FALSE(TestIntervals(pulser, 5).MainsLocked());
    std::vector<int64_t> hum;
    for (int i = 0; i < 200; ++i) hum.push_back(i % 3 ? 220 : 441);
    EXPECT_TRUE(TestIntervals(hum, 5).MainsLocked());
}

}  // namespace
}  // namespace vx
