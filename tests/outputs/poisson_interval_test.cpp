#include "outputs/poisson_interval.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

struct IntervalCase {
    int64_t count;
    double low, high;
};

class Garwood : public ::testing::TestWithParam<IntervalCase> {};

// The table was computed apart from this code, with mpmath's regularized incomplete gamma at 40
// digits (findroot of P(N, x) = 0.025 and P(N + 1, x) = 0.975).
TEST_P(Garwood, MatchesTheIndependentTable) {
    const IntervalCase c = GetParam();
    const PoissonInterval r = GarwoodInterval(c.count);
    EXPECT_NEAR(r.low, c.low, 1e-9 * std::max(1.0, c.low));
    EXPECT_NEAR(r.high, c.high, 1e-9 * c.high);
}

INSTANTIATE_TEST_SUITE_P(Table, Garwood,
                         ::testing::Values(IntervalCase{0, 0.0, 3.68887945411},
                                           IntervalCase{1, 0.0253178079843, 5.57164339094},
                                           IntervalCase{2, 0.242209278544, 7.22468766772},
                                           IntervalCase{5, 1.62348639012, 11.6683320793},
                                           IntervalCase{10, 4.79538869613, 18.390356042},
                                           IntervalCase{100, 81.3639912509, 121.626793792},
                                           IntervalCase{1000, 938.973018408, 1063.95213602},
                                           IntervalCase{10000, 9804.95246726, 10197.9516247}));

TEST(Garwood, HoldsForTheLargestMinuteTheDetectorCanCount) {
    // 600 blocks of 1102 frames, a pulse in every frame: the quantiles still invert.
    const int64_t n = 600 * 1102;
    const PoissonInterval r = GarwoodInterval(n);
    EXPECT_NEAR(RegularizedGammaP(static_cast<double>(n), r.low), 0.025, 1e-10);
    EXPECT_NEAR(RegularizedGammaP(static_cast<double>(n + 1), r.high), 0.975, 1e-10);
    EXPECT_LT(r.low, static_cast<double>(n));
    EXPECT_GT(r.high, static_cast<double>(n));
}

TEST(RegularizedGammaP, KnownValues) {
    // P(1, x) = 1 − e^−x; P(a, x) of both of its branches meet at x = a + 1.
    for (double x : {0.1, 1.0, 2.0, 5.0, 30.0})
        EXPECT_NEAR(RegularizedGammaP(1.0, x), 1.0 - std::exp(-x), 1e-14) << x;
    EXPECT_NEAR(RegularizedGammaP(3.0, 4.0 - 1e-9), RegularizedGammaP(3.0, 4.0 + 1e-9), 1e-8);
    EXPECT_EQ(RegularizedGammaP(2.0, 0.0), 0.0);
}

struct DeadTimeCase {
    const char* name;
    double cpm;
    int32_t deadFrames;
    double expected;  // < 0: no corrected value
};

class DeadTime : public ::testing::TestWithParam<DeadTimeCase> {};

TEST_P(DeadTime, CorrectsForTheDetectorsOwnDeadTime) {
    const DeadTimeCase c = GetParam();
    // The pulse frame and deadFrames frames after it.
    const double tau = (c.deadFrames + 1) / 11025.0;
    const auto corrected = DeadTimeCorrectedCpm(c.cpm, tau);
    if (c.expected < 0) {
        EXPECT_FALSE(corrected.has_value());
        return;
    }
    ASSERT_TRUE(corrected.has_value());
    EXPECT_NEAR(*corrected, c.expected, 1e-9 * c.expected);
}

// Expected values by hand: m = cpm / 60, τ = (deadFrames + 1) / 11025, 60·m / (1 − m·τ).
INSTANTIATE_TEST_SUITE_P(
    Table, DeadTime,
    ::testing::Values(
        // Pulse, 0.5 ms: 5 dead frames, τ = 6/11025 s.
        DeadTimeCase{"pulse_150", 150.0, 5, 150.0 / (1.0 - 2.5 * 6.0 / 11025.0)},
        DeadTimeCase{"pulse_60000", 60000.0, 5, 60000.0 / (1.0 - 1000.0 * 6.0 / 11025.0)},
        // Tone, 30 ms: 330 dead frames, τ = 331/11025 s.
        DeadTimeCase{"tone_150", 150.0, 330, 150.0 / (1.0 - 2.5 * 331.0 / 11025.0)},
        DeadTimeCase{"tone_1800", 1800.0, 330, 1800.0 / (1.0 - 30.0 * 331.0 / 11025.0)},
        // 2000 cpm with a 30 ms dead time: m·τ = 33.3·0.030 ≥ 1, nothing to correct.
        DeadTimeCase{"tone_saturated", 2000.0, 330, -1.0}, DeadTimeCase{"zero", 0.0, 330, 0.0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vx
