#include "outputs/net_interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vx {
namespace {

struct NetCase {
    int64_t counted, background;
    double low, high;
};

class NetTable : public ::testing::TestWithParam<NetCase> {};

// Computed apart from this code with mpmath at 40 digits (bisection of P): the Garwood bounds at
// tails of (1 − √0.95)/2 each, combined as low₁ − high₂ and high₁ − low₂.
TEST_P(NetTable, MatchesTheIndependentTable) {
    const NetCase c = GetParam();
    const PoissonInterval r = NetInterval(c.counted, c.background);
    EXPECT_NEAR(r.low, c.low, 1e-8);
    EXPECT_NEAR(r.high, c.high, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Table, NetTable,
                         ::testing::Values(NetCase{0, 0, -4.36928552764, 4.36928552764},
                                           NetCase{1, 0, -4.3565444206, 6.36618553311},
                                           NetCase{0, 3, -9.72166953032, 3.89290384433},
                                           NetCase{7, 2, -5.66310606509, 15.4352432816},
                                           NetCase{40, 25, -11.5037063563, 41.4611939394}));

double PoissonProbability(int64_t k, double mean) {
    return std::exp(static_cast<double>(k) * std::log(mean) - mean -
                    std::lgamma(static_cast<double>(k) + 1.0));
}

// The probability, summed over every pair of counts, that the interval holds the true net.
double Coverage(double counted, double background) {
    const auto last = [](double mean) {
        return static_cast<int64_t>(mean + 12.0 * std::sqrt(mean) + 25.0);
    };
    double covered = 0.0;
    for (int64_t c = 0; c <= last(counted); ++c) {
        const double pc = PoissonProbability(c, counted);
        for (int64_t b = 0; b <= last(background); ++b) {
            const PoissonInterval r = NetInterval(c, b);
            const double net = counted - background;
            if (r.low <= net && net <= r.high) covered += pc * PoissonProbability(b, background);
        }
    }
    return covered;
}

TEST(NetInterval, HoldsTheTrueNetAtLeast95PercentOfTheTime) {
    // From a chance coincidence a minute to a busy hour, with and without a signal above it.
    for (double background : {0.2, 1.0, 3.0, 10.0})
        for (double signal : {0.0, 0.5, 2.0, 8.0}) {
            const double coverage = Coverage(signal + background, background);
            EXPECT_GE(coverage, 0.95) << "signal " << signal << " background " << background;
            EXPECT_LE(coverage, 1.0 + 1e-9);
        }
}

TEST(NetInterval, ReadsTheSameWithTheCountsSwapped) {
    for (int64_t a : {0, 1, 4, 30})
        for (int64_t b : {0, 2, 9}) {
            const PoissonInterval ab = NetInterval(a, b);
            const PoissonInterval ba = NetInterval(b, a);
            EXPECT_NEAR(ab.low, -ba.high, 1e-9);
            EXPECT_NEAR(ab.high, -ba.low, 1e-9);
            EXPECT_LT(ab.low, static_cast<double>(a - b));
            EXPECT_GT(ab.high, static_cast<double>(a - b));
        }
}

}  // namespace
}  // namespace vx
