#include "capture/simulated_tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capture/capture_device.h"
#include "support/meter_fixture.h"

namespace vx {
namespace {

std::vector<uint8_t> Stream(SimulatedTube& tube, int blocks) {
    std::vector<uint8_t> bytes;
    CaptureBlock b;
    for (int i = 0; i < blocks; ++i) {
        tube.NextBlock(b);
        EXPECT_EQ(b.byteCount, kBlockBytes);
        bytes.insert(bytes.end(), b.bytes.begin(), b.bytes.begin() + b.byteCount);
    }
    return bytes;
}

TEST(SimulatedTube, SameSeedSameStreamOtherSeedOther) {
    SimulatedTube a({600.0, 7}), b({600.0, 7}), c({600.0, 8});
    const auto sa = Stream(a, 51);
    EXPECT_EQ(sa, Stream(b, 51));
    EXPECT_NE(sa, Stream(c, 51));
    // 51 blocks are 56227.5 frames: the half frame is made and kept for the next block.
    EXPECT_EQ(a.FramesGenerated(), 56228);
}

TEST(SimulatedTube, ClickIsAShortPositiveDecayingPulseOnBothChannelsOverLittleNoise) {
    TubeSettings settings{600.0, 3};
    SimulatedTube tube(settings);
    const auto bytes = Stream(tube, 100);
    const size_t frames = bytes.size() / kBlockAlign;
    ASSERT_GT(tube.PulsesEmitted(), 20);
    int clicks = 0;
    for (size_t f = 0; f < frames; ++f) {
        const int16_t left = ReadSample(&bytes[f * 4]);
        const int16_t right = ReadSample(&bytes[f * 4 + 2]);
        if (left < settings.pulseHeight / 2) {
            // Outside a click's first frames only noise and the decaying tail.
            EXPECT_GE(left, -settings.noiseLevel);
            EXPECT_GE(right, -settings.noiseLevel);
            continue;
        }
        ++clicks;
        EXPECT_GE(right, settings.pulseHeight / 2) << "frame " << f;
        EXPECT_NEAR(left, settings.pulseHeight, settings.noiseLevel);
        // It decays within a few frames.
        int16_t previous = left;
        for (size_t k = 1; k < 8 && f + k < frames; ++k) {
            const int16_t v = ReadSample(&bytes[(f + k) * 4]);
            EXPECT_LT(v, previous + settings.noiseLevel);
            EXPECT_GT(v, 0);
            previous = v;
        }
        // Eight frames on, the click is over: noise, or the next click already.
        if (f + 8 < frames) {
            const int16_t after = ReadSample(&bytes[(f + 8) * 4]);
            EXPECT_TRUE(std::abs(after) <= settings.noiseLevel ||
                        after >= settings.pulseHeight - settings.noiseLevel)
                << after;
        }
        f += 7;
    }
    EXPECT_EQ(clicks, tube.PulsesEmitted());
}

struct RateCase {
    double cpm;
    int minutes;
    uint64_t seed;
};

class SimulatedRate : public test::MeterTest, public ::testing::WithParamInterface<RateCase> {};

// The clicks go through the real block hand-off and detector; the count per minute must be the
// Poisson mean within 4.5 standard deviations, the per-second counts as dispersed as a Poisson
// process's (variance equal to the mean), and every click found once.
TEST_P(SimulatedRate, MeanAndDispersionArePoisson) {
    const RateCase c = GetParam();
    SimulatedTube tube({c.cpm, c.seed});
    CaptureBlock b;
    std::vector<int32_t> perSecond;
    int64_t lastTotal = 0;
    const int blocks = c.minutes * kBlocksPerMinute;
    for (int i = 0; i < blocks; ++i) {
        tube.NextBlock(b);
        ASSERT_TRUE(OnBlockFilled(meter, {b.bytes.data(), static_cast<size_t>(b.byteCount)}, {}));
        if (i % 10 == 9) {
            perSecond.push_back(static_cast<int32_t>(meter.state.totalCount - lastTotal));
            lastTotal = meter.state.totalCount;
        }
    }
    // The detector scans one block behind; one more block (of silence) brings the last click in.
    const int64_t emitted = tube.PulsesEmitted();
    b.bytes.fill(0);
    OnBlockFilled(meter, {b.bytes.data(), static_cast<size_t>(b.byteCount)}, {});
    const double expected = c.cpm * c.minutes;
    EXPECT_NEAR(static_cast<double>(emitted), expected, 4.5 * std::sqrt(expected));
    EXPECT_EQ(meter.state.totalCount, emitted);

    double mean = 0.0, var = 0.0;
    for (int32_t n : perSecond) mean += n;
    mean /= static_cast<double>(perSecond.size());
    for (int32_t n : perSecond) var += (n - mean) * (n - mean);
    var /= static_cast<double>(perSecond.size() - 1);
    const double spread = 4.5 * std::sqrt(2.0 / static_cast<double>(perSecond.size() - 1));
    EXPECT_NEAR(var / mean, 1.0, spread) << "mean " << mean << " variance " << var;
}

INSTANTIATE_TEST_SUITE_P(Rates, SimulatedRate,
                         ::testing::Values(RateCase{kDefaultSimulatorCpm, 120, 11},
                                           RateCase{600.0, 10, 12}, RateCase{3000.0, 4, 13}));

}  // namespace
}  // namespace vx
