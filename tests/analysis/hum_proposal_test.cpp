// Clicks over a strong mains hum: the polarity vote still hears them, and the proposal's
// threshold stands just over the hum's crests, where it counts the most clicks a fixed threshold
// can, not over a stretch of the tallest few that happens to count flat.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "analysis/analysis_text.h"
#include "analysis/count_plateau.h"
#include "analysis/detector_view.h"
#include "analysis/signal_analysis.h"
#include "analysis/signal_levels.h"
#include "engine/capture_format.h"

namespace vx {
namespace {

struct HummedClicks {
    std::vector<uint8_t> stream;
    int64_t clicks = 0;
};

constexpr double kHeight = 6000.0;

// Bursts of a speaker at 2.3 kHz whose first swing goes `down`, heights spread log-normally
// about kHeight, on a 50 Hz hum of `humShare` of that height and a little noise.
HummedClicks MakeHummedClicks(double humShare, bool down) {
    constexpr int64_t kFrames = 40 * kSampleRate;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 15.0), spread(0.0, 0.35);
    std::exponential_distribution<double> gap(2.0);  // 120 a minute
    std::vector<double> x(static_cast<size_t>(kFrames), 0.0);
    HummedClicks made;
    for (double t = 0.3 + gap(random); t < 39.5; t += 0.02 + gap(random)) {
        const auto at = static_cast<size_t>(t * kSampleRate);
        const double h = kHeight * std::exp(spread(random)) * (down ? -1.0 : 1.0);
        for (size_t k = 0; k < 60 && at + k < x.size(); ++k) {
            const double s = static_cast<double>(k) / kSampleRate;
            x[at + k] += h * std::exp(-s / 0.0015) * std::sin(2.0 * std::numbers::pi * 2300 * s);
        }
        ++made.clicks;
    }
    made.stream.resize(static_cast<size_t>(kFrames * kBlockAlign));
    for (int64_t i = 0; i < kFrames; ++i) {
        const double hum =
            humShare * kHeight *
            std::sin(2.0 * std::numbers::pi * 50.0 * static_cast<double>(i) / kSampleRate + 0.3);
        const auto v = static_cast<int16_t>(std::clamp(
            std::lround(x[static_cast<size_t>(i)] + hum + noise(random)), -32768L, 32767L));
        WriteSample(made.stream.data() + i * kBlockAlign, v);
        WriteSample(made.stream.data() + i * kBlockAlign + 2, v);
    }
    return made;
}

TEST(HumProposal, TheVoteHearsWhichWayClicksGoUnderAHum) {
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "down" : "up");
        const HummedClicks made = MakeHummedClicks(0.5, down);
        SignalAnalysis a;
        int32_t lowest = 0, highest = 0;
        Hum hum;
        ASSERT_TRUE(MeasureStream(made.stream, a, lowest, highest, hum));
        ASSERT_EQ(hum.hz, 50.0);
        const DepartureVote vote = VoteFirstDeparture(made.stream, a.channels, hum);
        // Both channels carry the clicks: most of them vote, nearly all of them one way.
        EXPECT_GE(vote.up + vote.down, made.clicks);
        EXPECT_GE(10 * (down ? vote.down : vote.up), 9 * (vote.up + vote.down));
    }
}

TEST(HumProposal, TheThresholdOverAHumCountsMostClicks) {
    for (const double humShare : {0.25, 0.5}) {
        SCOPED_TRACE(humShare);
        const HummedClicks made = MakeHummedClicks(humShare, true);
        const SignalAnalysis a = AnalyzeSignal(made.stream);
        ASSERT_TRUE(a.pulsesFound) << a.noPulsesReason;
        EXPECT_TRUE(a.proposal.inverted);
        // Clicks in the hum's troughs that reach no higher than its crests are lost to any
        // threshold the hum does not cross; one just over the crests counts the rest.
        ProposedSettings overCrests = a.proposal;
        overCrests.threshold = static_cast<int32_t>(1.15 * humShare * kHeight + 100);
        CounterSettings settings;
        ApplyStartupSettings(settings);
        const int64_t most = CountPulses(made.stream, WithProposal(settings, overCrests));
        EXPECT_GE(static_cast<double>(a.counted), 0.85 * static_cast<double>(most));
        EXPECT_LE(a.counted, made.clicks);
        // The report says why no threshold counts them all.
        EXPECT_TRUE(a.overHum);
        EXPECT_FALSE(a.plateauFound);
        const std::string report = AnalysisReport(a);
        EXPECT_NE(report.find("Plateau:         none over the hum"), std::string::npos) << report;
    }
}

LevelChoice Level(int32_t level, double corrected, bool mainsLocked = false) {
    LevelChoice c;
    c.level = level;
    c.corrected = corrected;
    c.counted = std::lround(corrected);
    c.deadFrames = 20;
    c.mainsLocked = mainsLocked;
    return c;
}

TEST(HumProposal, TheNearestCountSkipsRingingCountedTwiceAndTheMains) {
    struct Case {
        const char* name;
        std::vector<LevelChoice> ladder;
        size_t chosen;
        double count;
        size_t expected;
        bool found;
    };
    const std::vector<Case> cases{
        {"the plateau's count is the clicks'",
         {Level(100, 50), Level(110, 49), Level(120, 30), Level(130, 30)},
         1,
         50.5,
         1,
         true},
        {"a flat stretch of the tallest few gives way to the lowest level",
         {Level(100, 44), Level(110, 41), Level(120, 12), Level(130, 12)},
         3,
         49,
         0,
         false},
        {"a level counting more than a lower one counts its ringing twice",
         {Level(100, 40), Level(110, 38), Level(120, 49), Level(130, 10)},
         3,
         49,
         0,
         false},
        {"a level in step with the mains is no count of clicks",
         {Level(100, 49, true), Level(110, 45), Level(120, 20), Level(130, 20)},
         3,
         49,
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountPlateau p;
        p.ladder = c.ladder;
        p.found = true;
        p.from = c.chosen > 0 ? c.chosen - 1 : 0;
        p.to = p.chosen = c.chosen;
        ChooseNearestCount(p, c.count);
        EXPECT_EQ(p.chosen, c.expected);
        EXPECT_EQ(p.found, c.found);
        if (!c.found) {
            EXPECT_EQ(p.from, c.expected);
        }
    }
}

}  // namespace
}  // namespace vx
