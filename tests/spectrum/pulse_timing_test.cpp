// Times and losses: live time, the pile-up share against e^(-2RW), clipping, and blocks split
// anywhere (a pulse across a border counted once).
#include <gtest/gtest.h>

#include <cmath>

#include "made_stream.h"

namespace vx {
namespace {

struct RateCase {
    int32_t rate;
    double cps;
    double seconds;
    // Against the time outside W of every pulse made. The live time is what the accepted stand
    // for, and two pulses within a sample or two are one accepted peak: it is longer by about
    // their share (2 % at 1000 cps and 48 kHz, most of the time at 5000) and spreads as the rate.
    double liveWithin;
};

class ProbeTiming : public ::testing::TestWithParam<RateCase> {};

// The time outside the window W of every pulse the model made: what live time should be.
double TrueLiveSeconds(const std::vector<ProbePulse>& pulses, double peakDelay, int64_t from,
                       int64_t to, double window, int32_t rate) {
    double covered = 0, until = static_cast<double>(from);
    for (const ProbePulse& p : pulses) {
        const double t = p.startSample + peakDelay;
        if (t < static_cast<double>(from) || t >= static_cast<double>(to)) continue;
        const double a = std::max(t - window, until), b = std::min(t + window, double(to));
        covered += std::max(0.0, b - a);
        until = std::max(until, t + window);
    }
    return (static_cast<double>(to - from) - covered) / rate;
}

// Live time is real time less the windows around the pulses; the share of the pulses made that
// is rejected for another within W is 1 - e^(-2RW) for Poisson pulses at the rate R.
TEST_P(ProbeTiming, LiveTimeAndPileUpFollowThePoissonWindow) {
    const RateCase c = GetParam();
    ProbeModel model;
    model.sampleRate = c.rate;
    model.countRate = c.cps;
    model.overflowShare = 0;
    PulseSettings settings = test::SettingsFor(model);
    {
        // At thousands a second few pulses are alone for long enough to learn from: the shape
        // is learnt first at a low rate, as a user would with the source further away.
        ProbeModel quiet = model;
        quiet.countRate = 200;
        ProbeStream learning(quiet);
        PulseProcessor learner(settings);
        test::RunProbe(learning, learner, 4);
        ASSERT_EQ(learner.Stage(), PulseStage::Measuring);
        settings.shape = learner.Shape();
    }
    model.seed = 2;
    ProbeStream stream(model);
    PulseProcessor processor(settings);
    test::RunProbe(stream, processor, c.seconds);
    ASSERT_EQ(processor.Stage(), PulseStage::Measuring);
    const double real = processor.RealSeconds();
    const int64_t start = processor.StartSample();
    EXPECT_DOUBLE_EQ(real, static_cast<double>(stream.SamplesMade() - start) / model.sampleRate);
    const double w = processor.WindowSeconds();
    const double trueLive =
        TrueLiveSeconds(stream.Pulses(), model.shapingSeconds * model.sampleRate, start,
                        stream.SamplesMade(), w * model.sampleRate, model.sampleRate);
    EXPECT_NEAR(processor.LiveSeconds(), trueLive, c.liveWithin * trueLive);
    int64_t made = 0;
    for (const ProbePulse& p : stream.Pulses()) made += p.startSample >= static_cast<double>(start);
    const PulseTally& t = processor.Tally();
    const double isolated = std::exp(-2 * (static_cast<double>(made) / real) * w);
    // Rejected for company: another pulse within W, one within the first's rise, or the second
    // of such a pair, which makes no peak of its own.
    const double alone = static_cast<double>(t.Total() - t.pileUp - t.merged);
    const double rejected = 1 - alone / static_cast<double>(made);
    std::printf(
        "%d Hz %g cps: live %.4f s of %.4f (true %.4f), W %.1f us, rejected %.4f, "
        "1 - e^-2RW %.4f, rate %.2f of %.2f\n",
        c.rate, c.cps, processor.LiveSeconds(), real, trueLive, w * 1e6, rejected, 1 - isolated,
        static_cast<double>(t.accepted) / processor.LiveSeconds(),
        static_cast<double>(made) / real);
    EXPECT_NEAR(rejected, 1 - isolated,
                std::max(0.03 * (1 - isolated), 3 / std::sqrt(static_cast<double>(made))));
    // Accepted over live time is the rate of the pulses made.
    const double rate = static_cast<double>(made) / real;
    EXPECT_NEAR(static_cast<double>(t.accepted) / processor.LiveSeconds(), rate,
                rate * std::max(0.02, 3 / std::sqrt(static_cast<double>(t.accepted))));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ProbeTiming,
    ::testing::Values(RateCase{48000, 10, 80, 0.01}, RateCase{48000, 300, 10, 0.025},
                      RateCase{48000, 1000, 6, 0.04}, RateCase{48000, 5000, 4, 0.3},
                      RateCase{192000, 10, 70, 0.01}, RateCase{192000, 1000, 4, 0.04},
                      RateCase{192000, 5000, 3, 0.3}));

// A stream with known pulses: each counted once, however the blocks fall.
TEST(ProbeBlocks, SplitsAnywhereGiveTheSameSpectrum) {
    ProbeModel model;
    model.countRate = 400;
    model.seed = 5;
    ProbeStream stream(model);
    std::vector<float> samples(static_cast<size_t>(model.sampleRate) * 8);
    stream.Fill(samples);
    PulseSettings settings = test::SettingsFor(model);
    settings.learnPulses = 100;
    PulseProcessor whole(settings);
    whole.Feed(samples);
    whole.Finish();
    ASSERT_EQ(whole.Stage(), PulseStage::Measuring);
    ASSERT_GT(whole.Tally().accepted, 500);
    // Borders on every pulse's peak sample, and blocks of odd sizes.
    std::vector<size_t> borders;
    for (const ProbePulse& p : stream.Pulses())
        borders.push_back(
            static_cast<size_t>(p.startSample + model.shapingSeconds * model.sampleRate));
    for (size_t block : {size_t{0}, size_t{1}, size_t{7}, size_t{4801}}) {
        PulseProcessor split(settings);
        size_t at = 0, next = 0;
        while (at < samples.size()) {
            size_t end;
            if (block == 0) {
                while (next < borders.size() && borders[next] <= at) ++next;
                end = next < borders.size() ? borders[next] : samples.size();
            } else {
                end = std::min(samples.size(), at + block);
            }
            split.Feed(std::span<const float>(samples.data() + at, end - at));
            at = end;
        }
        split.Finish();
        EXPECT_EQ(split.Counts(), whole.Counts()) << "blocks of " << block;
        EXPECT_EQ(split.Tally().Total(), whole.Tally().Total()) << "blocks of " << block;
        EXPECT_DOUBLE_EQ(split.LiveSeconds(), whole.LiveSeconds()) << "blocks of " << block;
    }
}

// Pulses past full scale are clipped, counted as such, and kept out of the spectrum.
TEST(ProbeClipping, OverflowsAreCountedNotBinned) {
    ProbeModel model;
    model.countRate = 200;
    model.overflowShare = 0.05;
    ProbeStream stream(model);
    PulseSettings settings = test::SettingsFor(model);
    settings.learnPulses = 100;
    PulseProcessor processor(settings);
    test::RunProbe(stream, processor, 20);
    int64_t over = 0;
    for (const ProbePulse& p : stream.Pulses())
        over += p.height >= 1.0 && p.startSample >= static_cast<double>(processor.StartSample());
    const PulseTally& t = processor.Tally();
    // Those that piled up are counted there instead.
    EXPECT_LE(t.clipped, over);
    EXPECT_GE(t.clipped, over * 8 / 10);
    int64_t binned = 0;
    for (uint64_t n : processor.Counts()) binned += static_cast<int64_t>(n);
    EXPECT_EQ(binned, t.accepted);
}

// The polarity is found either way and a given one is kept.
TEST(ProbePolarityChoice, FoundOrGiven) {
    for (bool negative : {false, true}) {
        ProbeModel model;
        model.negative = negative;
        model.countRate = 500;
        ProbeStream stream(model);
        PulseSettings settings = test::SettingsFor(model);
        settings.learnPulses = 50;
        PulseProcessor found(settings);
        test::RunProbe(stream, found, 2);
        EXPECT_EQ(found.Shape().negative, negative);
        EXPECT_GT(found.Tally().accepted, 100);
    }
}

}  // namespace
}  // namespace vx
