// The probe's rate, accepted pulses over live time, against the rate the model made them at:
// from a few a second to where nearly every pulse has another within its window, with and
// without pulses past full scale; and the minutes of the rate file adding up to the spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "made_stream.h"
#include "spectrum/rate_minutes.h"

namespace vx {
namespace {

struct TruthCase {
    int32_t rate;
    double cps;
    double overflowShare;
    double seconds;
};

class RateTruth : public ::testing::TestWithParam<TruthCase> {};

// At thousands a second few pulses are alone for long enough to learn from: learnt once per
// card rate at 200 cps, as a user would with the source further away.
const PulseTemplate& ShapeAt(int32_t rate) {
    static std::map<int32_t, PulseTemplate> shapes;
    if (!shapes.contains(rate)) {
        ProbeModel quiet;
        quiet.sampleRate = rate;
        quiet.countRate = 200;
        ProbeStream stream(quiet);
        stream.KeepPulses(false);
        PulseProcessor p(test::SettingsFor(quiet));
        test::RunProbe(stream, p, 4);
        EXPECT_EQ(p.Stage(), PulseStage::Measuring);
        shapes[rate] = p.Shape();
    }
    return shapes[rate];
}

PulseSettings WithLearntShape(const ProbeModel& model) {
    PulseSettings settings = test::SettingsFor(model);
    settings.shape = ShapeAt(model.sampleRate);
    return settings;
}

// The rate is found from the waits between peaks; an exponential rate from n waits has a
// standard error of one over root n, which holds the model's own Poisson spread too.
TEST_P(RateTruth, AcceptedOverLiveTimeIsTheRateTheModelMadeWithinItsStandardError) {
    const TruthCase c = GetParam();
    ProbeModel model;
    model.sampleRate = c.rate;
    model.countRate = c.cps;
    model.overflowShare = c.overflowShare;
    model.seed = 3;
    ProbeStream stream(model);
    stream.KeepPulses(false);
    PulseProcessor p(WithLearntShape(model));
    test::RunProbe(stream, p, c.seconds);
    ASSERT_GT(p.RateGaps(), 100);
    const double cps = static_cast<double>(p.Tally().accepted) / p.LiveSeconds();
    const double sigma = c.cps / std::sqrt(static_cast<double>(p.RateGaps()));
    std::printf(
        "%d Hz %g cps, %.1f %% past full scale: %.1f cps (%+.2f sigma), live %.4f of %.1f s\n",
        c.rate, c.cps, 100 * c.overflowShare, cps, (cps - c.cps) / sigma, p.LiveSeconds(),
        p.RealSeconds());
    // Four standard errors: a row fails by chance once in 16 000.
    EXPECT_NEAR(cps, c.cps, 4 * sigma);
    EXPECT_LE(p.LiveSeconds(), p.RealSeconds());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RateTruth,
    ::testing::Values(TruthCase{48000, 100, 0, 20}, TruthCase{48000, 100, 0.005, 20},
                      TruthCase{48000, 1000, 0, 20}, TruthCase{48000, 1000, 0.005, 20},
                      TruthCase{48000, 5000, 0, 20}, TruthCase{48000, 5000, 0.005, 20},
                      TruthCase{48000, 10000, 0, 20}, TruthCase{48000, 10000, 0.005, 20},
                      TruthCase{192000, 1000, 0.005, 5}, TruthCase{192000, 10000, 0.005, 5}));

// What the rate file says of each minute is the spectrum cut up: its counts and live times add
// up to the spectrum's at the last minute's end, and the spectrum's channels hold the accepted.
TEST(RateTruthMinutes, MinutesAddUpToTheSpectrumAtAHighRateWithOverflows) {
    ProbeModel model;
    model.countRate = 5000;
    model.seed = 4;
    ProbeStream stream(model);
    stream.KeepPulses(false);
    PulseProcessor p(WithLearntShape(model));
    RateMinutes cut(int64_t{5} * model.sampleRate);
    std::vector<float> buffer(4801);
    int64_t counts = 0;
    double live = 0;
    while (cut.Closed() < 4) {
        const int64_t n =
            std::min<int64_t>(static_cast<int64_t>(buffer.size()), cut.SamplesLeft(p));
        stream.Fill(std::span(buffer.data(), static_cast<size_t>(n)));
        p.Feed(std::span<const float>(buffer.data(), static_cast<size_t>(n)));
        const std::optional<SpectrumMinute> m = cut.Close(p);
        if (!m) continue;
        counts += m->tally.accepted;
        live += m->liveSeconds;
        EXPECT_NEAR(m->Cps(), model.countRate, 0.1 * model.countRate) << "minute " << m->number;
        uint64_t binned = 0;
        for (uint64_t k : p.Counts()) binned += k;
        EXPECT_EQ(binned, static_cast<uint64_t>(p.Tally().accepted));
        EXPECT_EQ(counts, p.Tally().accepted) << "minute " << m->number;
        EXPECT_NEAR(live, p.LiveSeconds(), 1e-9) << "minute " << m->number;
    }
}

}  // namespace
}  // namespace vx
