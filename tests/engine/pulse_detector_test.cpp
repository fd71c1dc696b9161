#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/pulse_detector.h"
#include "support/meter_fixture.h"
#include "support/signals.h"

namespace vx {
namespace {

using test::CutBlocks;
using test::MeterTest;
using test::SignalBuilder;

constexpr size_t kFramesPerBlock = 1102;

class DetectorTest : public MeterTest {
  protected:
    // Feeds blocks and one silent block more, so the last one has been scanned.
    void FeedAll(const std::vector<CaptureBlock>& blocks) {
        for (const auto& b : blocks) Feed(b);
    }
    void FeedSilence(int count = 1) {
        CaptureBlock silent;
        silent.byteCount = kBlockBytes;
        for (int i = 0; i < count; ++i) Feed(silent);
    }
    // A stream of whole blocks; frame f of block k sits at byte k*4410 + 4f (of that block's
    // byte stream), so clicks are placed by stream frame.
    std::vector<CaptureBlock> Stream(SignalBuilder& s) { return CutBlocks(s.Bytes()); }
};

struct DeadTimeCase {
    PulseShape shape;
    double deadMs;
    int expectedPulses;
};

class ClickLength : public DetectorTest, public ::testing::WithParamInterface<DeadTimeCase> {};

TEST_P(ClickLength, TwentyFrameClickCountsByDeadTime) {
    const auto c = GetParam();
    meter.settings.pulseShape = c.shape;
    meter.settings.toneDeadTimeMs = c.deadMs;
    meter.settings.pulseDeadTimeMs = c.deadMs;
    SignalBuilder s(kFramesPerBlock * 3);
    s.Click(100, 20, 9000);
    FeedAll(CutBlocks(s.Bytes(), kBlockBytes));
    FeedSilence();
    EXPECT_EQ(meter.state.minuteCount, c.expectedPulses);
    EXPECT_EQ(meter.state.totalCount, c.expectedPulses);
}

INSTANTIATE_TEST_SUITE_P(Table, ClickLength,
                         ::testing::Values(DeadTimeCase{PulseShape::Pulse, 0.5, 4},   // 5 frames
                                           DeadTimeCase{PulseShape::Tone, 30.0, 1},   // 330
                                           DeadTimeCase{PulseShape::Pulse, 0.0, 20},  // none
                                           DeadTimeCase{PulseShape::Pulse, -1.0,
                                                        20}));  // hand-edited

TEST_F(DetectorTest, SpansAtStartupSettings) {
    auto pulse = ComputeSpans(meter.settings, kBlockBytes);
    EXPECT_EQ(pulse.deadFrames, 5);
    EXPECT_EQ(pulse.frames, 1102);
    meter.settings.pulseShape = PulseShape::Tone;
    auto tone = ComputeSpans(meter.settings, kBlockBytes);
    EXPECT_EQ(tone.deadFrames, 330);
}

struct ThresholdCase {
    int16_t left, right;
    int expected;
};

class StrictThreshold : public DetectorTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(StrictThreshold, EitherChannelStrictlyAbove) {
    const auto c = GetParam();
    SignalBuilder s(kFramesPerBlock);
    s.left(10) = c.left;
    s.right(10) = c.right;
    FeedAll(CutBlocks(s.Bytes()));
    FeedSilence();
    EXPECT_EQ(meter.state.minuteCount, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, StrictThreshold,
                         ::testing::Values(ThresholdCase{8000, 7999, 0}, ThresholdCase{8001, 0, 1},
                                           ThresholdCase{0, 8001, 1},
                                           ThresholdCase{-32768, -32768, 0},
                                           ThresholdCase{32767, 32767, 1}));

TEST_F(DetectorTest, ThresholdAtTheTopFindsNothing) {
    meter.settings.triggerThreshold = 32767;
    SignalBuilder s(kFramesPerBlock);
    s.Fill(32767);
    FeedAll(CutBlocks(s.Bytes()));
    FeedSilence();
    EXPECT_EQ(meter.state.minuteCount, 0);
}

TEST_F(DetectorTest, ClickAcrossBlockBoundaryCountsOnce) {
    // Tone: 330 dead frames; the click runs over the end of block 0 into block 1.
    meter.settings.pulseShape = PulseShape::Tone;
    SignalBuilder s(kFramesPerBlock * 3);
    s.Click(kFramesPerBlock - 30, 200, 12000);
    FeedAll(CutBlocks(s.Bytes()));
    FeedSilence();
    EXPECT_EQ(meter.state.minuteCount, 1);
}

// The scope is shown the scanned block's start, then its first pulse; what it draws of them is
// the scope's (tests/display/scope_figures_test.cpp).
TEST_F(DetectorTest, SnapshotsOncePerQuietBlockTwiceWithPulses) {
    CaptureBlock quiet;
    quiet.byteCount = kBlockBytes;
    Feed(quiet);
    ASSERT_EQ(scope.calls.size(), 1u);
    EXPECT_EQ(scope.calls[0].at, kBlockBytes);
    EXPECT_EQ(scope.calls[0].blockBytes, kBlockBytes);

    SignalBuilder s(kFramesPerBlock);
    s.Click(300, 1, 9000).Click(600, 1, 9000).Click(900, 1, 9000);
    Feed(CutBlocks(s.Bytes())[0]);
    scope.calls.clear();
    FeedSilence();  // scans the block with the three clicks
    ASSERT_EQ(scope.calls.size(), 2u);
    EXPECT_EQ(scope.calls[0].at, kBlockBytes);
    EXPECT_EQ(scope.calls[1].at, kBlockBytes + 300 * 4);
    EXPECT_EQ(scope.calls[1].blockBytes, kBlockBytes);
    EXPECT_EQ(meter.state.minuteCount, 3);
}

TEST_F(DetectorTest, ShortBlocksAreShownWithTheirLength) {
    for (int32_t bytes : {100, 0}) {
        CaptureBlock partial;
        partial.byteCount = bytes;
        scope.calls.clear();
        Feed(partial);
        ASSERT_EQ(scope.calls.size(), 1u) << bytes;
        EXPECT_EQ(scope.calls[0].at, bytes);
        EXPECT_EQ(scope.calls[0].blockBytes, bytes);
    }
}

TEST_F(DetectorTest, LinesWhileIdleShowIntervalAndGrowingCount) {
    SignalBuilder s(kFramesPerBlock);
    s.Click(10, 1, 9000);
    const auto click = CutBlocks(s.Bytes())[0];
    meter.state.lastPulseTime = clock.NowMs();
    Feed(click);
    clock.Advance(1500);
    FeedSilence();
    EXPECT_EQ(window.text(Control::IntervalLine), " Σ1.500 [sec]");
    EXPECT_EQ(window.text(Control::MinuteCountLine), " Count = 1");
    for (int i = 0; i < 700; ++i) {
        Feed(click);
    }
    FeedSilence();
    EXPECT_EQ(window.text(Control::MinuteCountLine), " Count = 701");  // no minute closes
    EXPECT_EQ(meter.state.blocksThisMinute, 703);
}

TEST_F(DetectorTest, IdleCountGoesPastThe32BitRange) {
    // Days of counting noise while no measurement runs.
    meter.state.minuteCount = std::numeric_limits<int32_t>::max() - 1;
    meter.state.totalCount = std::numeric_limits<int32_t>::max() - 1;
    SignalBuilder s(kFramesPerBlock);
    s.Click(10, 1, 9000).Click(100, 1, 9000).Click(200, 1, 9000);
    Feed(CutBlocks(s.Bytes())[0]);
    FeedSilence();
    EXPECT_EQ(window.text(Control::MinuteCountLine), " Count = 2147483649");
    EXPECT_EQ(meter.state.totalCount, 2147483649);
}

TEST_F(DetectorTest, LinesWhileMeasuring) {
    meter.state.measuring = true;
    meter.state.runCount = 0;
    SignalBuilder s(kFramesPerBlock);
    s.Click(10, 1, 9000).Click(500, 1, 9000);
    meter.state.lastPulseTime = clock.NowMs();
    Feed(CutBlocks(s.Bytes())[0]);
    clock.Advance(250);
    meter.state.blocksThisMinute = 354;  // this block makes 355
    meter.state.minuteCount = 40;
    FeedSilence();
    EXPECT_EQ(window.text(Control::IntervalLine), " Σ0.250 [sec] / ( 1 [count] )");
    EXPECT_EQ(window.text(Control::MinuteCountLine), " Count = 42 / ( 35 [sec] ) ");
}

TEST_F(DetectorTest, IntervalLineChangesOncePerBlockAtMost) {
    SignalBuilder s(kFramesPerBlock);
    for (size_t f = 0; f < kFramesPerBlock; f += 50) s.Click(f, 1, 9000);
    Feed(CutBlocks(s.Bytes())[0]);
    const int before = window.at(Control::IntervalLine).textSets;
    FeedSilence();
    EXPECT_EQ(window.at(Control::IntervalLine).textSets - before, 1);
    FeedSilence();
    EXPECT_EQ(window.at(Control::IntervalLine).textSets - before, 1);
}

TEST_F(DetectorTest, IntervalAcrossClockWrapIsPositive) {
    clock.SetMs(0xFFFFFF00u);
    meter.state.lastPulseTime = clock.NowMs();
    clock.Advance(0x200);  // wraps to 0x100
    SignalBuilder s(kFramesPerBlock);
    s.Click(10, 1, 9000);
    Feed(CutBlocks(s.Bytes())[0]);
    FeedSilence();
    EXPECT_DOUBLE_EQ(meter.state.pulseInterval, 0.512);
}

TEST_F(DetectorTest, NegativeThresholdSpacesPulsesByDeadTime) {
    meter.settings.triggerThreshold = -1;
    FeedSilence();
    // 1102 frames, a pulse every 6 frames: ceil(1102 / 6).
    EXPECT_EQ(meter.state.minuteCount, 184);
}

// The detector's count against a plain frame-by-frame scan of the same blocks (the countdown
// carried from block to block), for clicks at every place of a group of frames, on either
// channel, at the block's edges and across them, with thresholds and dead times up to the ends of
// their ranges.
struct ScanCase {
    int32_t threshold;
    double deadMs;
};

class MatchesFrameByFrame : public DetectorTest, public ::testing::WithParamInterface<ScanCase> {};

int64_t FrameByFrameCount(const std::vector<CaptureBlock>& blocks, int32_t threshold,
                          int32_t deadFrames) {
    int64_t pulses = 0;
    int32_t countdown = 0;
    for (const CaptureBlock& b : blocks) {
        for (int32_t i = 0; i < b.byteCount / kBlockAlign; ++i) {
            if (countdown > 0) {
                --countdown;
                continue;
            }
            const uint8_t* f = b.bytes.data() + i * kBlockAlign;
            if (ReadSample(f) > threshold || ReadSample(f + 2) > threshold) {
                ++pulses;
                countdown = deadFrames;
            }
        }
    }
    return pulses;
}

TEST_P(MatchesFrameByFrame, CountsTheSamePulses) {
    const auto c = GetParam();
    meter.settings.triggerThreshold = c.threshold;
    meter.settings.pulseDeadTimeMs = c.deadMs;
    SignalBuilder s(kFramesPerBlock * 4);
    for (size_t i = 0; i < s.Bytes().size() / 4; ++i) {
        s.left(i) = static_cast<int16_t>((i * 7919) % 601) - 300;
        s.right(i) = static_cast<int16_t>((i * 104729) % 601) - 300;
    }
    // One click at each place of 40 frames, on the left, the right or both, a little further
    // apart each time; the last ones at the edges of blocks 1 and 2.
    size_t at = 3;
    for (int k = 0; k < 40; ++k, at += 40 + static_cast<size_t>(k)) {
        const int16_t level = static_cast<int16_t>(k % 3 == 0 ? 32767 : 9000 + 500 * k);
        s.Click(at, 1 + static_cast<size_t>(k % 4), level, k % 3 != 1, k % 3 != 2);
    }
    for (size_t edge : {kFramesPerBlock - 1, kFramesPerBlock, 2 * kFramesPerBlock + 1})
        s.Click(edge, 2, 20000);
    s.left(4 * kFramesPerBlock - 1) = 32767;
    const std::vector<CaptureBlock> blocks = CutBlocks(s.Bytes());
    FeedAll(blocks);
    FeedSilence();
    const int32_t deadFrames = ComputeSpans(meter.settings, kBlockBytes).deadFrames;
    // The detector scans one block behind: first the history's zeros, then the blocks.
    std::vector<CaptureBlock> scanned{CaptureBlock{}};
    scanned.front().byteCount = kBlockBytes;
    scanned.insert(scanned.end(), blocks.begin(), blocks.end());
    EXPECT_EQ(meter.state.minuteCount, FrameByFrameCount(scanned, c.threshold, deadFrames));
    if (c.threshold < 32767) {
        EXPECT_GT(meter.state.minuteCount, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchesFrameByFrame,
    ::testing::Values(ScanCase{8000, 0.5}, ScanCase{8000, 0.0}, ScanCase{8000, -1.0},
                      ScanCase{8000, 30.0}, ScanCase{8000, 250.0}, ScanCase{299, 0.5},
                      ScanCase{-300, 0.5}, ScanCase{-32768, 0.5}, ScanCase{-40000, 0.0},
                      ScanCase{std::numeric_limits<int32_t>::min(), 2.0}, ScanCase{32766, 0.5},
                      ScanCase{32767, 0.0}, ScanCase{std::numeric_limits<int32_t>::max(), 0.0}));

TEST(TruncToInt, ClampsAndTruncates) {
    EXPECT_EQ(TruncToInt(2.9), 2);
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(1e300), 2147483647);
    EXPECT_EQ(TruncToInt(-1e300), -2147483647 - 1);
    EXPECT_EQ(TruncToInt(std::nan("")), 0);
}

}  // namespace
}  // namespace vx
