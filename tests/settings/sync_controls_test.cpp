/*
 * Checks how the settings in a Meter are shown in the controls of its window and, when one is
 * passed, in the dialog's dead time list. The two index functions are tested first on plain
 * values, then SyncControlsFromSettings is run against recording doubles that keep what was
 * written. Data flows one way here: a test changes meter.settings, syncs, and reads the doubles.
 */
#include "settings/sync_controls.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "support/recording_window.h"

namespace vx {
namespace {

struct RecordingDeadTimeList : DeadTimeList {
    void SelectDeadTimeEntry(int index) override { selections.push_back(index); }
    // Keeps each selection in call order, so a test can see a missing or repeated call as well as
    // a wrong index.
    std::vector<int> selections;
};

// The shape sets the scale of the list: 30 ms is entry 3 for Tone, while 0.3 ms is entry 3 for
// Pulse.
struct DeadTimeCase {
    PulseShape shape;
    double deadTimeMs;
    int index;
};

class DeadTimeEntry : public ::testing::TestWithParam<DeadTimeCase> {};

TEST_P(DeadTimeEntry, IsTheNearestHalfwayGoingUp) {
    const DeadTimeCase& c = GetParam();
    EXPECT_EQ(DeadTimeEntryIndex(c.shape, c.deadTimeMs), c.index) << c.deadTimeMs;
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Tone entries are 10 ms apart up to index 8, Pulse entries 0.1 ms apart up to index 10. Rounding
// comes before the range check: -4 rounds to entry 0, while 85 rounds to 9, past the end, and
// gives -1. NaN and 1e300 must be turned away before any conversion to int, which would be
// undefined for them.
INSTANTIATE_TEST_SUITE_P(
    Table, DeadTimeEntry,
    ::testing::Values(
        DeadTimeCase{PulseShape::Tone, 0.0, 0}, DeadTimeCase{PulseShape::Tone, 30.0, 3},
        DeadTimeCase{PulseShape::Tone, 37.3, 4}, DeadTimeCase{PulseShape::Tone, 34.9, 3},
        DeadTimeCase{PulseShape::Tone, 35.0, 4}, DeadTimeCase{PulseShape::Tone, 43.75, 4},
        DeadTimeCase{PulseShape::Tone, 80.0, 8}, DeadTimeCase{PulseShape::Tone, 84.9, 8},
        DeadTimeCase{PulseShape::Tone, 85.0, -1}, DeadTimeCase{PulseShape::Tone, 200.0, -1},
        DeadTimeCase{PulseShape::Tone, -4.0, 0}, DeadTimeCase{PulseShape::Tone, -100.0, -1},
        DeadTimeCase{PulseShape::Tone, 1e300, -1}, DeadTimeCase{PulseShape::Tone, kNan, -1},
        DeadTimeCase{PulseShape::Pulse, 0.5, 5}, DeadTimeCase{PulseShape::Pulse, 0.44, 4},
        DeadTimeCase{PulseShape::Pulse, 0.45, 5}, DeadTimeCase{PulseShape::Pulse, 0.3, 3},
        DeadTimeCase{PulseShape::Pulse, 300 * 0.001, 3}, DeadTimeCase{PulseShape::Pulse, 0.1814, 2},
        DeadTimeCase{PulseShape::Pulse, 1.0, 10}, DeadTimeCase{PulseShape::Pulse, 1.05, -1},
        DeadTimeCase{PulseShape::Pulse, 0.0, 0}, DeadTimeCase{PulseShape::Pulse, -kInf, -1}));

TEST(TargetCountIndex, MapsTheListAndEverythingElseTo100) {
    const int32_t targets[] = {10, 20, 50, 100, 200, 500, 1000};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(TargetCountIndex(targets[i]), i);
    for (int32_t other : {0, -10, 37, 99, 101, 2000, std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(TargetCountIndex(other), 3) << other;
}

// Each test gets a new fixture, so its changes start from the startup settings. The meter only
// points to the window, which the fixture owns.
class SyncControls : public ::testing::Test {
  protected:
    SyncControls() {
        ApplyStartupSettings(meter.settings);
        meter.window = &window;
    }
    Meter meter;
    test::RecordingWindow window;
    RecordingDeadTimeList list;
};

TEST_F(SyncControls, ShowsFactorShapeAndTarget) {
    meter.settings.conversionFactor = -7;
    meter.settings.pulseShape = PulseShape::Tone;
    meter.settings.fixedCountTarget = 500;
    // Starts with the wrong button checked, so the test proves that syncing clears it as well as
    // checking the other.
    window.at(Control::PulseRadio).checked = true;
    SyncControlsFromSettings(meter);
    EXPECT_EQ(window.text(Control::FactorEdit), "-7");
    EXPECT_TRUE(window.IsChecked(Control::ToneRadio));
    EXPECT_FALSE(window.IsChecked(Control::PulseRadio));
    EXPECT_EQ(window.Selection(Control::TargetCountCombo), 5);

    meter.settings.pulseShape = PulseShape::Pulse;
    meter.settings.fixedCountTarget = 37;
    SyncControlsFromSettings(meter);
    EXPECT_FALSE(window.IsChecked(Control::ToneRadio));
    EXPECT_TRUE(window.IsChecked(Control::PulseRadio));
    EXPECT_EQ(window.Selection(Control::TargetCountCombo), 3);
}

// Both values land on entry 4, but only through their own shape: 37.3 read as Pulse would give -1,
// and 0.44 read as Tone would give 0.
TEST_F(SyncControls, SelectsTheDialogListOnlyWhenGiven) {
    meter.settings.pulseShape = PulseShape::Tone;
    meter.settings.toneDeadTimeMs = 37.3;
    meter.settings.pulseDeadTimeMs = 0.44;
    SyncControlsFromSettings(meter);
    EXPECT_TRUE(list.selections.empty());
    SyncControlsFromSettings(meter, &list);
    meter.settings.pulseShape = PulseShape::Pulse;
    SyncControlsFromSettings(meter, &list);
    EXPECT_EQ(list.selections, (std::vector<int>{4, 4}));
}

// The second sync has nothing new to show, yet the text is set again; the count of 2 rules out
// skipping unchanged text.
TEST_F(SyncControls, WritesTheFactorEveryTime) {
    SyncControlsFromSettings(meter);
    SyncControlsFromSettings(meter);
    EXPECT_EQ(window.at(Control::FactorEdit).textSets, 2);
    EXPECT_EQ(window.text(Control::FactorEdit), "150");
}

// The list is updated independently of the window, so a meter without one must still reach the
// selection.
TEST(SyncControlsWithoutWindow, StillSelectsTheDialogList) {
    Meter meter;
    ApplyStartupSettings(meter.settings);
    RecordingDeadTimeList list;
    SyncControlsFromSettings(meter, &list);
    EXPECT_EQ(list.selections, std::vector<int>{5});
}

}  // namespace
}  // namespace vx
