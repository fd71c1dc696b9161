#include "display/scope_figures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display/scope_view.h"
#include "support/meter_fixture.h"
#include "support/signals.h"

namespace vx {
namespace {

using test::CutBlocks;
using test::SignalBuilder;

bool SameImage(const Canvas& a, const Canvas& b) {
    const size_t n = static_cast<size_t>(a.width()) * a.height();
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + n, b.data());
}

TEST(ScopeFigures, ScaleForEitherShape) {
    CounterSettings s;
    ApplyStartupSettings(s);
    ScopeFigures f;
    UpdateScopeFigures(s, kBlockBytes, f);
    EXPECT_DOUBLE_EQ(f.pixelsPerMs, 11.025);
    EXPECT_EQ(f.triggerDelayPx, 55);
    EXPECT_EQ(f.pulseDeadTimePx, 5);
    EXPECT_EQ(DeadTimeBandPx(s, f), 5);
    s.pulseShape = PulseShape::Tone;
    UpdateScopeFigures(s, kBlockBytes, f);
    EXPECT_DOUBLE_EQ(f.pixelsPerMs, 1.76);
    EXPECT_EQ(f.triggerDelayPx, 8);
    EXPECT_EQ(f.toneDeadTimePx, 52);
    EXPECT_EQ(f.pulseDeadTimePx, 5);  // kept while the shape is Tone
    EXPECT_EQ(DeadTimeBandPx(s, f), 52);
}

struct ShotCase {
    PulseShape shape;
    int32_t at, blockBytes;
    int32_t start, spanBytes;
    bool fits;
};

class ScopeShotPlan : public ::testing::TestWithParam<ShotCase> {};

// The trigger delay at startup is 5 ms: 55 frames, 220 bytes before the trigger point.
TEST_P(ScopeShotPlan, DelayBeforeTheTriggerPointInsideTheHistory) {
    const ShotCase c = GetParam();
    CounterSettings s;
    ApplyStartupSettings(s);
    s.pulseShape = c.shape;
    const ScopeShot shot = PlanScopeShot(s, c.at, c.blockBytes);
    EXPECT_EQ(shot.start, c.start);
    EXPECT_EQ(shot.spanBytes, c.spanBytes);
    EXPECT_EQ(shot.fits, c.fits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScopeShotPlan,
    ::testing::Values(ShotCase{PulseShape::Pulse, kBlockBytes, kBlockBytes, 4190, 704, true},
                      ShotCase{PulseShape::Tone, kBlockBytes, kBlockBytes, 4190, kBlockBytes, true},
                      ShotCase{PulseShape::Pulse, 5610, kBlockBytes, 5390, 704, true},
                      // A reset's partial block, and an empty one, are shorter than the delay.
                      ShotCase{PulseShape::Pulse, 100, 100, -120, 704, false},
                      ShotCase{PulseShape::Pulse, 0, 0, -220, 704, false},
                      ShotCase{PulseShape::Pulse, 220, 220, 0, 704, true},
                      // Up to the history's last byte, and not one beyond.
                      ShotCase{PulseShape::Pulse, kHistoryBytes - 484, kBlockBytes,
                               kHistoryBytes - 704, 704, true},
                      ShotCase{PulseShape::Pulse, kHistoryBytes - 483, kBlockBytes,
                               kHistoryBytes - 703, 704, false},
                      ShotCase{PulseShape::Tone, 2 * kBlockBytes + 220, kBlockBytes,
                               2 * kBlockBytes, kBlockBytes, true}));

// The window's scope under the detector: what it draws is the stretch the plan names, with the
// figures of the block, and the marker keeps the level of the last snapshot.
class ScopeUnderDetector : public test::MeterTest {
  protected:
    ScopeUnderDetector() : view(meter.settings, &scopeWindow, kWindowBackground) {
        meter.scope = &view;
    }
    void FeedSilence() {
        CaptureBlock silent;
        silent.byteCount = kBlockBytes;
        Feed(silent);
    }
    // A second scope drawn by hand from the same history.
    ScopeView Drawn(int32_t start, int32_t spanBytes, int32_t bandPx, int32_t delayPx) {
        ScopeView by(meter.settings, nullptr, kWindowBackground);
        by.DrawScope(&meter.history, start, spanBytes, kBlockAlign, kChannelCount,
                     meter.settings.amplitudeZoom, bandPx, delayPx);
        return by;
    }

    test::RecordingWindow scopeWindow;
    ScopeView view;
};

TEST_F(ScopeUnderDetector, DrawsTheFirstPulseWithTheDelayBeforeIt) {
    SignalBuilder s(1102);
    s.Click(300, 1, 9000).Click(600, 1, 9000);
    Feed(CutBlocks(s.Bytes())[0]);
    FeedSilence();  // scans the block with the clicks
    EXPECT_EQ(meter.state.minuteCount, 2);
    EXPECT_EQ(view.figures().triggerDelayPx, 55);
    EXPECT_EQ(view.figures().pulseDeadTimePx, 5);
    const ScopeView by = Drawn(kBlockBytes + 300 * 4 - 220, 704, 5, 55);
    EXPECT_TRUE(SameImage(view.image(), by.image()));
    EXPECT_EQ(view.markerLevel(), by.markerLevel());
    // A stretch one frame later misses the click's rise.
    EXPECT_FALSE(SameImage(view.image(), Drawn(kBlockBytes + 300 * 4 - 216, 704, 5, 55).image()));
}

TEST_F(ScopeUnderDetector, ToneShowsTheWholeBlock) {
    meter.settings.pulseShape = PulseShape::Tone;
    FeedSilence();
    EXPECT_EQ(view.figures().toneDeadTimePx, 52);
    EXPECT_EQ(view.figures().triggerDelayPx, 8);
    EXPECT_TRUE(SameImage(view.image(), Drawn(kBlockBytes - 220, kBlockBytes, 52, 8).image()));
}

TEST_F(ScopeUnderDetector, BlockShorterThanTheDelayDrawsNothing) {
    FeedSilence();
    const Canvas before = view.image();
    const int32_t level = view.markerLevel();
    scopeWindow.repaints.clear();
    for (int32_t bytes : {100, 0}) {
        CaptureBlock partial;
        partial.byteCount = bytes;
        Feed(partial);
    }
    EXPECT_TRUE(scopeWindow.repaints.empty());
    EXPECT_TRUE(SameImage(view.image(), before));
    EXPECT_EQ(view.markerLevel(), level);
    EXPECT_DOUBLE_EQ(view.figures().pixelsPerMs, 0.0);  // the scale of the last, empty block
}

}  // namespace
}  // namespace vx
