/*
 * Feeds made two-channel sound through the meter and checks the pulses, coincidences and minutes
 * that the attached counter reports. Blocks come from a planned click stream or from a hand-built
 * signal cut into blocks. The meter's events reach the counter, and the counter's listener is the
 * fixture, which gathers what the checks compare with the plan. Attach must come before the blocks
 * whose pulses a test wants, and the tests that read closed minutes also start a measurement
 * first. Scanning runs one block behind feeding, so each replay ends with extra blocks.
 */
#include "engine/coincidence_counter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "outputs/coincidence_figures.h"
#include "outputs/poisson_interval.h"
#include "session/measurement_control.h"
#include "support/meter_fixture.h"
#include "support/signals.h"
#include "support/two_tubes.h"

namespace vx {
namespace {

using test::PlanClicks;
using test::TwoTubeClicks;
using test::TwoTubePlan;
using test::TwoTubeStream;

constexpr int64_t kFramesPerMinute = 661'500;  // 600 blocks of 1102.5 frames

// A meter with the two-tube pass attached after its own listeners; every pulse and minute the
// pass reports is kept.
class TwoTubeTest : public test::MeterTest, public CoincidenceListener {
  protected:
    TwoTubeTest() { meter.settings.triggerThreshold = 5000; }
    // The counter is a member of this class and goes before the meter in the base, so it must
    // leave the meter's list first.
    ~TwoTubeTest() override {
        if (counter) meter.events.Detach(&*counter);
    }

    void Attach(const CoincidenceSettings& s = {}) {
        // emplace destroys the counter of an earlier call, so a test that attaches twice detaches
        // in between.
        counter.emplace(meter, s);
        meter.events.AttachAddition(&*counter);
        counter->listeners.Attach(this);
    }

    void OnChannelsScanned(const ChannelsScanned& e) override {
        left.insert(left.end(), e.leftPulses.begin(), e.leftPulses.end());
        right.insert(right.end(), e.rightPulses.begin(), e.rightPulses.end());
        // The latest scan also carries the counts of the minute still open, which the minute test
        // adds to the closed ones.
        last = e;
    }
    void OnCoincidenceMinute(const CoincidenceMinute& e) override { minutes.push_back(e); }

    // Blocks of the stream until `frames` frames are in, and two more: the last one scanned.
    void Replay(TwoTubeStream& s, int64_t frames) {
        CaptureBlock b;
        // The position is in bytes. One minute of 661,500 frames at 4 bytes is 600 blocks of 4410,
        // so the loop ends after 602.
        while (s.Position() < frames * kBlockAlign + 2 * kBlockBytes) {
            s.Next(b);
            Feed(b);
        }
    }
    void FeedAll(const std::vector<CaptureBlock>& blocks) {
        for (const auto& b : blocks) Feed(b);
        // The silent block pushes the last real one through the scan, which would otherwise still
        // be waiting.
        CaptureBlock silent;
        silent.byteCount = kBlockBytes;
        Feed(silent);
    }

    std::optional<CoincidenceCounter> counter;
    std::vector<int64_t> left, right;
    std::vector<CoincidenceMinute> minutes;
    ChannelsScanned last;
};

// One planned stream: the two rates, the pairs placed on purpose, the length, and whether pairs
// arising by chance are kept out.
struct MadeCase {
    const char* name;
    double leftCpm, rightCpm;
    int truePairs;
    int minutes;
    bool chanceFree;
};

class MadeTubes : public TwoTubeTest, public ::testing::WithParamInterface<MadeCase> {};

TEST_P(MadeTubes, EveryPulseAtItsFrameAndEveryCoincidenceCounted) {
    const MadeCase& c = GetParam();
    TwoTubePlan plan;
    plan.frames = c.minutes * kFramesPerMinute;
    plan.leftCpm = c.leftCpm;
    plan.rightCpm = c.rightCpm;
    plan.truePairs = c.truePairs;
    plan.chanceFree = c.chanceFree;
    // The seed comes from the rates, so a case gives the same stream on every run. Both cases with
    // 600 on each side get 600 x 7 + 600 = 4800 and differ in length and in their chance pairs.
    plan.seed = static_cast<uint32_t>(c.leftCpm * 7 + c.rightCpm);
    const TwoTubeClicks clicks = PlanClicks(plan);
    // Makes sure the plan really holds the wanted number of pairs before anything is compared with
    // it.
    ASSERT_EQ(clicks.truePairs, c.truePairs);
    Attach();
    TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
    Replay(stream, plan.frames);

    // Whole vectors are compared, so a missing, doubled or shifted pulse fails, not only a wrong
    // number of them.
    EXPECT_EQ(left, clicks.left);
    EXPECT_EQ(right, clicks.right);
    // Pairs counted straight from the plan, less the intended ones, are the chance ones. The
    // distance of 1 has to agree with the window in the default settings that Attach uses.
    const int64_t chance = test::PairsWithin(clicks.left, clicks.right, 1) - c.truePairs;
    if (c.chanceFree) {
        EXPECT_EQ(chance, 0);
    }
    EXPECT_EQ(counter->lifetime().coincidences, c.truePairs + chance);
    EXPECT_EQ(counter->lifetime().left, static_cast<int64_t>(clicks.left.size()));
    EXPECT_EQ(counter->lifetime().right, static_cast<int64_t>(clicks.right.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, MadeTubes,
                         ::testing::Values(MadeCase{"Slow", 30, 30, 25, 3, true},
                                           MadeCase{"FastLeft", 600, 30, 40, 2, true},
                                           MadeCase{"FastRight", 30, 600, 40, 2, true},
                                           MadeCase{"BothFast", 600, 600, 60, 2, true},
                                           MadeCase{"BothFastWithChance", 600, 600, 60, 4, false}),
                         [](const auto& c) { return std::string(c.param.name); });

// A longer stream at one rate for both tubes, with the coincidence window in frames.
struct ReplayCase {
    const char* name;
    double cpm;
    int32_t window;
    int minutes;
};

class LongReplay : public TwoTubeTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(LongReplay, DelayedCountAgreesWithTheExpectedAccidentals) {
    const ReplayCase& c = GetParam();
    TwoTubePlan plan;
    plan.frames = c.minutes * kFramesPerMinute;
    plan.leftCpm = c.cpm;
    plan.rightCpm = c.cpm;
    plan.truePairs = 2 * c.minutes;
    // A fixed seed matters here: the check below is statistical, and with the same stream its
    // outcome does not vary from run to run.
    plan.seed = 20260101u + static_cast<uint32_t>(c.window);
    const TwoTubeClicks clicks = PlanClicks(plan);
    CoincidenceSettings s;
    s.windowFrames = c.window;
    Attach(s);
    OnStartClicked(station);
    TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
    Replay(stream, plan.frames);

    // The sums below run over closed minutes, so all the planned ones must have arrived.
    ASSERT_GE(static_cast<int>(minutes.size()), c.minutes);
    int64_t delayed = 0;
    double expected = 0.0;
    for (const CoincidenceMinute& m : minutes) {
        delayed += m.counts.delayed;
        // The expectation is worked out minute by minute from that minute's own counts and then
        // added up, as the delayed count is.
        expected += FiguresOf(m.counts, c.window).expectedAccidentals;
    }
    // The delayed count is a random number, so it is not compared for equality: the expected sum
    // has to lie inside the Poisson interval around it. Requiring more than 10 expected keeps the
    // comparison from resting on a handful of events.
    const PoissonInterval interval = GarwoodInterval(delayed);
    EXPECT_GT(expected, 10.0);
    EXPECT_GE(expected, interval.low) << delayed << " delayed";
    EXPECT_LE(expected, interval.high) << delayed << " delayed";
    // The prompt coincidences: the true pairs and the chance ones, to the pulse.
    EXPECT_EQ(counter->lifetime().coincidences,
              test::PairsWithin(clicks.left, clicks.right, c.window));
}

INSTANTIATE_TEST_SUITE_P(Table, LongReplay,
                         ::testing::Values(ReplayCase{"Hour600Cpm", 600, 1, 60},
                                           ReplayCase{"Busy3000Cpm", 3000, 1, 10},
                                           ReplayCase{"WideWindow", 600, 5, 20}),
                         [](const auto& c) { return std::string(c.param.name); });

struct BorderCase {
    const char* name;
    size_t at;  // the click's first frame
    bool onLeft, onRight;
};

class BlockBorder : public TwoTubeTest, public ::testing::WithParamInterface<BorderCase> {};

// Block 0 ends on the left sample of frame 1102, whose right sample begins block 1; block 1
// ends with frame 2204 whole; block 2 ends on the left sample of frame 3307.
TEST_P(BlockBorder, APulseAcrossABorderIsOnePulsePerChannelAtItsFrame) {
    const BorderCase& c = GetParam();
    Attach();
    test::SignalBuilder s(1102 * 5);
    // The click is 4 frames long, so one starting at 1100 covers 1100 to 1103 and runs across the
    // border inside frame 1102. It must be reported once, at its first frame.
    s.Click(c.at, 4, 9000, c.onLeft, c.onRight);
    FeedAll(test::CutBlocks(s.Bytes()));
    const std::vector<int64_t> at{static_cast<int64_t>(c.at)};
    EXPECT_EQ(left, c.onLeft ? at : std::vector<int64_t>{});
    EXPECT_EQ(right, c.onRight ? at : std::vector<int64_t>{});
    // At the split frame the two pulses start in different blocks and must still make one
    // coincidence.
    EXPECT_EQ(counter->lifetime().coincidences, c.onLeft && c.onRight ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, BlockBorder,
                         ::testing::Values(BorderCase{"HalfFrameBorder", 1100, true, true},
                                           BorderCase{"TheSplitFrame", 1102, true, true},
                                           BorderCase{"SplitFrameLeftOnly", 1102, true, false},
                                           BorderCase{"SplitFrameRightOnly", 1102, false, true},
                                           BorderCase{"AfterTheSplitFrame", 1103, true, false},
                                           BorderCase{"WholeFrameBorder", 2203, true, true},
                                           BorderCase{"OddBlockFirstFrameRight", 2205, false, true},
                                           BorderCase{"SecondHalfFrameBorder", 3305, false, true},
                                           BorderCase{"SecondSplitFrameLeft", 3307, true, false}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(TwoTubeTest, TheSplitFramesSampleIsConditionedAsItsBlockWas) {
    // The trailing half frame is not conditioned with its block: a click that only the offset
    // lifts above the threshold is still found, and an inverted one too.
    for (const bool invert : {false, true}) {
        // The vectors gather over the whole test, so the second round has to start with empty
        // ones.
        left.clear();
        right.clear();
        meter.settings.dcOffset = 3000;
        meter.settings.polarityInverted = invert ? 1 : 0;
        meter.history = SampleHistory{};
        Attach();
        test::SignalBuilder s(1102 * 3);
        // The click is one frame long, on the split frame: its left sample ends block 0 and its
        // right one begins block 1. Plain, 2500 + 3000 = 5500 passes the threshold of 5000 only
        // through the offset. Inverted, -8500 stays negative even with the offset, so it needs the
        // change of polarity.
        s.Click(1102, 1, static_cast<int16_t>(invert ? -8500 : 2500));
        FeedAll(test::CutBlocks(s.Bytes()));
        EXPECT_EQ(left, std::vector<int64_t>{1102}) << invert;
        EXPECT_EQ(right, std::vector<int64_t>{1102}) << invert;
        meter.events.Detach(&*counter);
    }
}

TEST_F(TwoTubeTest, EachTubeItsOwnThreshold) {
    // The right tube's pulses stay under the meter's threshold: only a threshold of its own
    // counts them; one above the left tube's pulses counts none of those.
    TwoTubePlan plan;
    plan.frames = kFramesPerMinute / 2;
    plan.leftCpm = 300;
    plan.rightCpm = 300;
    const TwoTubeClicks clicks = PlanClicks(plan);
    // The thresholds enclose the pulse heights: the left tube's pulses pass 9000 but not 13000,
    // the right tube's pass 5000 but not 9000.
    meter.settings.triggerThreshold = 9000;
    CoincidenceSettings s;
    s.rightThreshold = 5000;
    s.leftThreshold = 13000;
    Attach(s);
    TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
    Replay(stream, plan.frames);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(right, clicks.right);
    // The meter's own count is the left tube's, at its own threshold.
    EXPECT_EQ(meter.state.totalCount, static_cast<int64_t>(clicks.left.size()));
}

TEST_F(TwoTubeTest, TheMeterCountsAsItDidWithoutThePass) {
    TwoTubePlan plan;
    plan.frames = 2 * kFramesPerMinute;
    plan.leftCpm = 600;
    plan.rightCpm = 400;
    plan.truePairs = 30;
    const TwoTubeClicks clicks = PlanClicks(plan);
    std::vector<int64_t> counts[2];
    for (int with = 0; with < 2; ++with) {
        // History and state are put back and the stream is built again from the same clicks, so
        // the attached counter is the only difference between the two rounds.
        meter.history = SampleHistory{};
        meter.state = MeasurementState{};
        if (with == 1) Attach();
        OnStartClicked(station);
        TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
        Replay(stream, plan.frames);
        // Total, sum over minutes and the open minute are compared together, so a pulse moved from
        // one minute to another shows even if the total agrees.
        counts[with] = {meter.state.totalCount, meter.state.minuteCountSum,
                        meter.state.minuteCount};
    }
    EXPECT_EQ(counts[0], counts[1]);
}

TEST_F(TwoTubeTest, MinutesCloseWithTheMetersAndStartOverWithIt) {
    TwoTubePlan plan;
    plan.frames = 3 * kFramesPerMinute;
    plan.leftCpm = 200;
    plan.rightCpm = 200;
    plan.truePairs = 30;
    plan.chanceFree = true;
    const TwoTubeClicks clicks = PlanClicks(plan);
    Attach();
    OnStartClicked(station);
    TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
    Replay(stream, plan.frames);
    ASSERT_EQ(minutes.size(), 3u);
    ChannelCounts sum;
    for (size_t i = 0; i < minutes.size(); ++i) {
        EXPECT_EQ(minutes[i].number, static_cast<int32_t>(i) + 1);
        sum += minutes[i].counts;
        // The running counts must equal the sum of the minutes closed so far, after each minute
        // and not only at the end.
        EXPECT_EQ(minutes[i].sinceStart, sum);
    }
    // The first minute begins with the zeros a new history holds, not sound: its 599 blocks
    // of sound are 300 of 1103 frames and 299 of 1102.
    EXPECT_EQ(minutes[0].counts.frames, kFramesPerMinute - 1102);
    // Blocks alternate between 1103 and 1102 frames, so 600 of them hold 300 x 1103 + 300 x 1102 =
    // 661,500.
    EXPECT_EQ(minutes[1].counts.frames, kFramesPerMinute);
    // As scanning lags by a block, the third minute closes before the last planned sound is
    // scanned; pairs in that rest are in the minute still open.
    EXPECT_EQ(sum.coincidences + last.minute.coincidences, 30);

    // A restart clears both the counts since the start and the open minute.
    OnReStartClicked(station);
    EXPECT_EQ(counter->sinceStart(), ChannelCounts{});
    EXPECT_EQ(counter->minute(), ChannelCounts{});
}

TEST_F(TwoTubeTest, ANewDeviceStartsANewStream) {
    // Three blocks of one device leave the next block on a right sample; the next device's
    // stream begins on a left one again, and its tubes are not swapped.
    Attach();
    test::SignalBuilder quiet(1102 * 3);
    for (const auto& b : test::CutBlocks(quiet.Bytes())) Feed(b);
    // An empty block and a fresh history are what the counter sees of a new device; it stays
    // attached throughout.
    meter.block = CaptureBlock{};
    meter.history = SampleHistory{};
    test::SignalBuilder s(1102 * 3);
    s.Click(2300, 3, 9000, true, false);
    FeedAll(test::CutBlocks(s.Bytes()));
    // Frame 2300 is counted from the start of the second stream, so the quiet blocks before it add
    // nothing to the number.
    EXPECT_EQ(left, std::vector<int64_t>{2300});
    EXPECT_TRUE(right.empty());
}

}  // namespace
}  // namespace vx
