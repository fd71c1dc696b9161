// The spectrum's count rate per closed minute, as the per-minute outputs take it.
#include "spectrum/rate_minutes.h"

#include <gtest/gtest.h>

#include <vector>

#include "made_stream.h"

namespace vx {
namespace {

// Feeds `seconds` of the probe in pieces of at most `block`, never past a minute's end, as the
// run does; the minutes that closed.
std::vector<SpectrumMinute> MinutesOf(ProbeStream& stream, PulseProcessor& p, RateMinutes& cut,
                                      double seconds, int64_t block) {
    std::vector<SpectrumMinute> closed;
    std::vector<float> buffer(static_cast<size_t>(block));
    const auto total = static_cast<int64_t>(seconds * p.Settings().sampleRate);
    while (stream.SamplesMade() < total) {
        const int64_t n = std::min({block, cut.SamplesLeft(p), total - stream.SamplesMade()});
        stream.Fill(std::span(buffer.data(), static_cast<size_t>(n)));
        p.Feed(std::span<const float>(buffer.data(), static_cast<size_t>(n)));
        if (auto m = cut.Close(p)) closed.push_back(*m);
    }
    return closed;
}

TEST(RateMinutes, MinutesOfSoundAddUpToTheSpectrumAndGiveTheProbesRate) {
    ProbeModel model;
    model.countRate = 300;
    model.overflowShare = 0;
    // Pieces of a tenth of a second, and of sizes that never meet a minute's end by themselves.
    for (const int64_t block : {int64_t{4800}, int64_t{4801}, int64_t{7}}) {
        ProbeStream stream(model);
        stream.KeepPulses(false);
        PulseProcessor p(test::SettingsFor(model));
        RateMinutes cut(int64_t{60} * model.sampleRate);
        // Nothing closes while the shape is learnt: no minute before the spectrum began.
        EXPECT_EQ(cut.Close(p), std::nullopt);
        const std::vector<SpectrumMinute> minutes = MinutesOf(stream, p, cut, 150, block);
        ASSERT_EQ(minutes.size(), 2u) << "block " << block;
        PulseTally sum;
        double live = 0;
        for (size_t i = 0; i < minutes.size(); ++i) {
            const SpectrumMinute& m = minutes[i];
            EXPECT_EQ(m.number, static_cast<int32_t>(i + 1));
            EXPECT_DOUBLE_EQ(m.realSeconds, 60.0);
            EXPECT_GT(m.liveSeconds, 40.0);
            EXPECT_LT(m.liveSeconds, m.realSeconds);
            // Accepted over live time is the probe's rate, its pile-up made good (a minute of
            // 300 cps holds 18000 pulses: 2 % is over 2.5 sigma).
            EXPECT_NEAR(m.Cps(), model.countRate, 0.03 * model.countRate) << "block " << block;
            sum.accepted += m.tally.accepted;
            sum.pileUp += m.tally.pileUp;
            live += m.liveSeconds;
        }
        // Each pulse in one minute only: the minutes are the spectrum's own totals cut up.
        const int64_t minuteEnd = p.StartSample() + 2 * int64_t{60} * model.sampleRate;
        EXPECT_LE(sum.accepted, p.Tally().accepted);
        EXPECT_LE(sum.pileUp, p.Tally().pileUp);
        const double rest = static_cast<double>(p.SamplesSeen() - minuteEnd) / model.sampleRate;
        EXPECT_NEAR(static_cast<double>(p.Tally().accepted - sum.accepted),
                    rest * model.countRate * 0.8, 0.25 * rest * model.countRate);
        EXPECT_NEAR(p.LiveSeconds() - live, rest * 0.83, 0.1 * rest);
    }
}

}  // namespace
}  // namespace vx
