// The rate file's interval: the probe's rate is as sure as the waits between peaks it was found
// from, which at thousands a second are several times the pulses accepted.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "../spectrum/made_stream.h"
#include "headless/spectrum_outputs.h"
#include "outputs/poisson_interval.h"

namespace vx {
namespace {

std::vector<double> Fields(const std::string& row) {
    std::vector<double> out;
    std::stringstream in(row);
    std::string field;
    std::getline(in, field, ',');  // the time
    while (std::getline(in, field, ',')) out.push_back(std::stod(field));
    return out;
}

TEST(SpectrumRateRow, TheIntervalIsTheRatesOwnAndHoldsTheModelsRate) {
    ProbeModel quiet;
    quiet.countRate = 200;
    ProbeStream learning(quiet);
    PulseProcessor learner(test::SettingsFor(quiet));
    test::RunProbe(learning, learner, 4);
    ASSERT_EQ(learner.Stage(), PulseStage::Measuring);
    for (const double cps : {300.0, 5000.0, 10000.0}) {
        ProbeModel model;
        model.countRate = cps;
        model.seed = 6;
        ProbeStream stream(model);
        stream.KeepPulses(false);
        PulseSettings settings = test::SettingsFor(model);
        settings.shape = learner.Shape();
        PulseProcessor p(settings);
        RateMinutes cut(int64_t{3} * model.sampleRate);
        std::vector<float> buffer(4800);
        int held = 0;
        while (cut.Closed() < 10) {
            const auto n = static_cast<size_t>(
                std::min<int64_t>(static_cast<int64_t>(buffer.size()), cut.SamplesLeft(p)));
            stream.Fill(std::span(buffer.data(), n));
            p.Feed(std::span<const float>(buffer.data(), n));
            const std::optional<SpectrumMinute> m = cut.Close(p);
            if (!m) continue;
            // minute, counts, real_s, live_s, cps, cps_low, cps_high, rejected
            const std::vector<double> f = Fields(SpectrumRateRow(*m, LocalTime{2026, 1, 2}));
            ASSERT_EQ(f.size(), 8u);
            const double rate = f[4], low = f[5], high = f[6];
            ASSERT_GT(m->rateGaps, 0);
            EXPECT_LT(low, rate);
            EXPECT_GT(high, rate);
            held += low <= cps && cps <= high;
            // Two sides of 1.96 standard errors of a rate from that many waits.
            const double width = 2 * 1.96 * rate / std::sqrt(static_cast<double>(m->rateGaps));
            EXPECT_NEAR(high - low, width, 0.1 * width) << cps << " cps, minute " << m->number;
            if (cps < 1000) continue;
            const PoissonInterval counted = GarwoodInterval(m->tally.accepted);
            EXPECT_LT(high - low, (counted.high - counted.low) / m->liveSeconds)
                << cps << " cps, minute " << m->number;
        }
        // A 95 % interval: 8 or more of 10 hold the rate but once in 86 at random.
        EXPECT_GE(held, 8) << cps << " cps";
    }
}

}  // namespace
}  // namespace vx
