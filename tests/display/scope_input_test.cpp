/*
 * Checks how mouse input on the scope turns into settings: a drag above the zero line sets the
 * trigger threshold, one below it the dead time of the current pulse shape, and one in the marker
 * column the DC offset, where a right click flips the polarity. Two further handlers step the zoom
 * along a fixed ladder. The tests prepare `meter.settings`, pass one event at a time to a handler,
 * then read back settings, figures and window controls. Coordinates are client pixels with the
 * zero line at y 68, and one row at zoom 1 is worth 682.5 sample units.
 */
#include "display/scope_input.h"

#include <gtest/gtest.h>

#include "display/scope_scale.h"
#include "support/meter_fixture.h"

namespace vx {
namespace {

class ScopeInputTest : public test::MeterTest {
  protected:
    // The pulse scale is derived from the block's byte count, so a full block must be in place
    // before a drag; 0 bytes would give a scale of 0.
    ScopeInputTest() { meter.block.byteCount = kBlockBytes; }
    void Drag(int x, int y) { OnScopeMouseMove(meter, figures, {x, y, true}); }
    // Every sync of the condition controls sets FactorEdit's text once.
    int Syncs() const { return window.at(Control::FactorEdit).textSets; }

    // Passed by reference and kept across the drags of one test: a dead-time drag reads the
    // trigger delay from it and leaves the new scale in it.
    ScopeFigures figures;
};

TEST_F(ScopeInputTest, ThresholdFromTheUpperHalf) {
    Drag(100, 45);  // zoom 2: trunc(23 / 2 × 682.5)
    EXPECT_EQ(meter.settings.triggerThreshold, 7848);
    EXPECT_TRUE(window.at(Control::PulseRadio).checked);          // the controls were synced
    EXPECT_EQ(20 + 48 - ThresholdPx(7848, ScopeScale(2.0)), 45);  // redrawn on the pointer's row
    meter.settings.amplitudeZoom = 0.5;
    Drag(100, 21);  // no clamp above 32767
    // 47 rows above the zero line: 47 / 0.5 × 682.5 = 64155, beyond the 16-bit range that limits
    // the DC offset.
    EXPECT_EQ(meter.settings.triggerThreshold, 64155);
    EXPECT_EQ(Syncs(), 2);
}

struct OffsetCase {
    double zoom;
    int inverted;
    int y;
    int16_t offset;
};

class DcOffsetDrag : public ScopeInputTest, public ::testing::WithParamInterface<OffsetCase> {};

// The offset is (68 - y) / zoom × 682.5, truncated: y 17 at zoom 2 gives 51 / 2 × 682.5 = 17403.
// Inverted polarity negates it before the clamp to -32766..32767; in the other order 34807 would
// end at -32767 instead of -32766.
TEST_P(DcOffsetDrag, FollowsThePointerInEitherPolarity) {
    const OffsetCase c = GetParam();
    meter.settings.amplitudeZoom = c.zoom;
    meter.settings.polarityInverted = c.inverted;
    Drag(200, c.y);
    EXPECT_EQ(meter.settings.dcOffset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(Table, DcOffsetDrag,
                         ::testing::Values(OffsetCase{2.0, 0, 17, 17403},
                                           OffsetCase{2.0, 1, 17, -17403},
                                           OffsetCase{1.0, 0, 119, -32766},  // -34807 clamped
                                           OffsetCase{1.0, 1, 17, -32766},
                                           OffsetCase{1.0, 0, 17, 32767},
                                           OffsetCase{2.0, 0, 68, 0}));

struct DeadTimeCase {
    PulseShape shape;
    int delayPx;
    int byteCount;
    int x;
    double ms;
};

class DeadTimeDrag : public ScopeInputTest, public ::testing::WithParamInterface<DeadTimeCase> {};

// The dead time is (x - 15 - delay) / pixelsPerMs: Tone at x 100 gives 77 / 1.76 = 43.75 ms, Pulse
// at x 72 gives 2 / 11.025 = 0.1814 ms. Tone is held to 10..80 ms and Pulse to 0.1..1.0 ms.
TEST_P(DeadTimeDrag, MeasuresFromTheTriggerColumnAndClamps) {
    const DeadTimeCase c = GetParam();
    meter.settings.pulseShape = c.shape;
    // The conversion uses the delay stored before the move. Recomputed for an empty block it would
    // be 0 pixels, the trigger column would be 15, and x 70 would give 1.0 instead of 0.1.
    figures.triggerDelayPx = c.delayPx;
    meter.block.byteCount = c.byteCount;
    const double tone = meter.settings.toneDeadTimeMs;
    const double pulse = meter.settings.pulseDeadTimeMs;
    Drag(c.x, 90);
    if (c.shape == PulseShape::Tone) {
        EXPECT_NEAR(meter.settings.toneDeadTimeMs, c.ms, 1e-4);
        EXPECT_EQ(meter.settings.pulseDeadTimeMs, pulse);
        EXPECT_DOUBLE_EQ(figures.pixelsPerMs, 1.76);
    } else {
        EXPECT_NEAR(meter.settings.pulseDeadTimeMs, c.ms, 1e-4);
        EXPECT_EQ(meter.settings.toneDeadTimeMs, tone);
        // The drag refreshes the scale from the block: 4410 × 176 / 70400 = 11.025 pixels per ms,
        // and 0 for an empty block.
        EXPECT_DOUBLE_EQ(figures.pixelsPerMs, c.byteCount * 176 / 70400.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeadTimeDrag,
    ::testing::Values(DeadTimeCase{PulseShape::Tone, 8, 4410, 100, 43.75},
                      DeadTimeCase{PulseShape::Tone, 8, 4410, 16, 10.0},
                      DeadTimeCase{PulseShape::Tone, 8, 4410, 190, 80.0},
                      DeadTimeCase{PulseShape::Pulse, 55, 4410, 72, 0.1814},
                      DeadTimeCase{PulseShape::Pulse, 55, 4410, 71, 0.1},
                      DeadTimeCase{PulseShape::Pulse, 55, 4410, 100, 1.0},
                      // Before the first block: right of the trigger column 1.0, else 0.1.
                      DeadTimeCase{PulseShape::Pulse, 55, 0, 71, 1.0},
                      DeadTimeCase{PulseShape::Pulse, 55, 0, 70, 0.1},
                      DeadTimeCase{PulseShape::Pulse, 55, 0, 40, 0.1}));

TEST_F(ScopeInputTest, BoundsAreStrictAndEveryMoveSyncs) {
    const CounterSettings before = meter.settings;
    // The zero line, column 191, the outer rows and columns, and beyond the window.
    for (auto [x, y] : {std::pair{100, 68},
                        {191, 60},
                        {191, 90},
                        {15, 40},
                        {100, 20},
                        {100, 116},
                        {206, 60},
                        {200, 16},
                        {200, 120},
                        {-5, 40},
                        {100, -30}}) {
        Drag(x, y);
        EXPECT_EQ(meter.settings, before) << x << "," << y;
    }
    // One sync for each of the 11 misses, since syncing depends on the held button and not on
    // hitting a region. A point added to the list raises this number.
    EXPECT_EQ(Syncs(), 11);
    // The innermost pixels of each region count.
    Drag(16, 67);
    // One row above the zero line at zoom 2: 1 / 2 × 682.5, truncated.
    EXPECT_EQ(meter.settings.triggerThreshold, 341);
    Drag(192, 119);
    EXPECT_EQ(meter.settings.dcOffset, -17403);
    Drag(190, 115);
    EXPECT_EQ(meter.settings.pulseDeadTimeMs, 1.0);
}

// With the button held, the same point sets the threshold to 7848, so the unchanged settings are
// due to the button alone.
TEST_F(ScopeInputTest, MoveWithoutTheLeftButtonDoesNothing) {
    const CounterSettings before = meter.settings;
    OnScopeMouseMove(meter, figures, {100, 45, false});
    EXPECT_EQ(meter.settings, before);
    EXPECT_EQ(Syncs(), 0);
}

// Zero would divide by zero and -3 would turn the sign. At zoom 1 the results are 23 × 682.5 =
// 15697, and 51 × 682.5 = 34807 clamped to 32767.
TEST_F(ScopeInputTest, HandEditedZoomGivesFiniteValues) {
    // A zoom the scope cannot draw with counts as 1, as in the drawing.
    meter.settings.amplitudeZoom = 0.0;
    Drag(100, 45);
    EXPECT_EQ(meter.settings.triggerThreshold, 15697);
    meter.settings.amplitudeZoom = -3.0;
    Drag(200, 17);
    EXPECT_EQ(meter.settings.dcOffset, 32767);
}

TEST_F(ScopeInputTest, RightButtonFlipsPolarityOnlyInTheMarkerColumn) {
    OnScopeRightButton(meter, {200, 60, false});
    EXPECT_EQ(meter.settings.polarityInverted, 1);
    OnScopeRightButton(meter, {191, 60, false});
    EXPECT_EQ(meter.settings.polarityInverted, 1);
    OnScopeRightButton(meter, {100, 60, false});
    EXPECT_EQ(meter.settings.polarityInverted, 1);
    OnScopeRightButton(meter, {205, 119, false});
    EXPECT_EQ(meter.settings.polarityInverted, 0);
    EXPECT_EQ(Syncs(), 0);
}

// `from` need not be on the ladder: a step goes to the next value strictly above or below it, so 7
// goes up to 10 or down to 5.
struct ZoomStep {
    double from;
    double to;
    bool inEnabled, outEnabled;  // button states after the step (both start enabled)
};

class ZoomIn : public ScopeInputTest, public ::testing::WithParamInterface<ZoomStep> {};
class ZoomOut : public ScopeInputTest, public ::testing::WithParamInterface<ZoomStep> {};

TEST_P(ZoomIn, StepsUp) {
    // Disabled beforehand so that a step which enables it can be seen; a step that ends at 10
    // leaves it as it was.
    window.at(Control::ZoomOutButton).enabled = false;
    meter.settings.amplitudeZoom = GetParam().from;
    OnZoomIn(meter);
    EXPECT_EQ(meter.settings.amplitudeZoom, GetParam().to);
    EXPECT_EQ(window.at(Control::ZoomInButton).enabled, GetParam().inEnabled);
    EXPECT_EQ(window.at(Control::ZoomOutButton).enabled, GetParam().outEnabled);
}

TEST_P(ZoomOut, StepsDown) {
    window.at(Control::ZoomInButton).enabled = false;
    meter.settings.amplitudeZoom = GetParam().from;
    OnZoomOut(meter);
    EXPECT_EQ(meter.settings.amplitudeZoom, GetParam().to);
    EXPECT_EQ(window.at(Control::ZoomInButton).enabled, GetParam().inEnabled);
    EXPECT_EQ(window.at(Control::ZoomOutButton).enabled, GetParam().outEnabled);
}

// "+": disables itself at 10, otherwise enables "-" (which the test starts disabled).
INSTANTIATE_TEST_SUITE_P(
    Walk, ZoomIn,
    ::testing::Values(ZoomStep{0.5, 1, true, true}, ZoomStep{1, 2, true, true},
                      ZoomStep{2, 3, true, true}, ZoomStep{3, 4, true, true},
                      ZoomStep{4, 5, true, true}, ZoomStep{5, 10, false, false},
                      ZoomStep{10, 10, false, false}, ZoomStep{7, 10, false, false},
                      ZoomStep{-1, 0.5, true, true}, ZoomStep{1e9, 10, false, false}));

// "-": disables itself at 0.5, otherwise enables "+" (which the test starts disabled).
INSTANTIATE_TEST_SUITE_P(Walk, ZoomOut,
                         ::testing::Values(ZoomStep{10, 5, true, true}, ZoomStep{5, 4, true, true},
                                           ZoomStep{4, 3, true, true}, ZoomStep{3, 2, true, true},
                                           ZoomStep{2, 1, true, true},
                                           ZoomStep{1, 0.5, false, false},
                                           ZoomStep{0.5, 0.5, false, false},
                                           ZoomStep{7, 5, true, true},
                                           ZoomStep{0, 0.5, false, false}));

// Seven calls for six steps each way, so the last call shows that the zoom stays at the end of the
// ladder.
TEST_F(ScopeInputTest, ZoomWalksTheWholeLadderBothWays) {
    meter.settings.amplitudeZoom = 0.5;
    std::vector<double> up;
    for (int i = 0; i < 7; ++i) {
        OnZoomIn(meter);
        up.push_back(meter.settings.amplitudeZoom);
    }
    EXPECT_EQ(up, (std::vector<double>{1, 2, 3, 4, 5, 10, 10}));
    EXPECT_FALSE(window.at(Control::ZoomInButton).enabled);
    std::vector<double> down;
    for (int i = 0; i < 7; ++i) {
        OnZoomOut(meter);
        down.push_back(meter.settings.amplitudeZoom);
    }
    EXPECT_EQ(down, (std::vector<double>{5, 4, 3, 2, 1, 0.5, 0.5}));
    // The climb had disabled "+"; the first step down from 10 enabled it again.
    EXPECT_TRUE(window.at(Control::ZoomInButton).enabled);
    EXPECT_FALSE(window.at(Control::ZoomOutButton).enabled);
}

}  // namespace
}  // namespace vx
