/*
 * Runs the steps of the settings dialog, which are opening, choosing a shape, OK and Default,
 * against fakes that record what the steps do. The fixture gives a meter the startup settings and
 * connects it to a window, a clock and a graph. A test adjusts the record, calls Open to fill the
 * controls, changes some of them as a user would and then runs a step. Results are read from the
 * meter's settings, the dialog's controls and the main window, which have to agree afterwards.
 */
#include "settings/settings_dialog_steps.h"
#include "display/trend_plotter.h"

#include <gtest/gtest.h>

#include <map>

#include "settings/dialog_lists.h"
#include "support/recording_window.h"

namespace vx {
namespace {

using C = DialogControl;

// The dialog's controls as plain state, with the radio pairs exclusive as on a page.
class RecordingControls : public DialogControls {
  public:
    struct State {
        std::string text;
        bool checked = false;
        bool enabled = true;
        std::vector<std::string> entries;
        // -1 stands for no selection, also in a list that has entries.
        int selection = -1;
    };
    void SetText(C c, std::string_view text) override { at(c).text = std::string(text); }
    std::string Text(C c) const override { return get(c).text; }
    void SetChecked(C c, bool checked) override {
        // Checking one radio clears its partner. Unchecking leaves the partner alone, so both can
        // be off.
        at(c).checked = checked;
        if (checked && Partner(c)) at(*Partner(c)).checked = false;
    }
    bool IsChecked(C c) const override { return get(c).checked; }
    void SetEntries(C c, const std::vector<std::string>& entries) override {
        at(c).entries = entries;
        // A refill drops the selection, so a step has to select again after it, not before.
        at(c).selection = -1;
    }
    void SetSelection(C c, int index) override {
        // An index outside the entries clears the selection. The size is cast to int because a
        // negative index compared with an unsigned size would turn into a huge number.
        at(c).selection = index >= 0 && index < static_cast<int>(at(c).entries.size()) ? index : -1;
    }
    int Selection(C c) const override { return get(c).selection; }
    void SetEnabled(C c, bool enabled) override { at(c).enabled = enabled; }

    // Creates the state of a control on first use, whereas get returns a default state for an
    // unknown control and leaves the map unchanged.
    State& at(C c) { return states[c]; }
    State get(C c) const {
        auto it = states.find(c);
        return it == states.end() ? State{} : it->second;
    }
    std::string Selected(C c) const {
        const State s = get(c);
        return s.selection >= 0 ? s.entries[static_cast<size_t>(s.selection)] : "";
    }
    std::map<C, State> states;

  private:
    // Gives the other radio of a pair, or nothing for a control that belongs to no pair.
    static std::optional<C> Partner(C c) {
        switch (c) {
            case C::DialogToneRadio:
                return C::DialogPulseRadio;
            case C::DialogPulseRadio:
                return C::DialogToneRadio;
            case C::UnitCpmRadio:
                return C::UnitDoseRadio;
            case C::UnitDoseRadio:
                return C::UnitCpmRadio;
            default:
                return std::nullopt;
        }
    }
};

class FakeHost : public DialogHost {
  public:
    int DeviceCount() override { return static_cast<int>(names.size()); }
    std::string DeviceName(int index) override {
        // Any index outside the list gives an empty name, so the -1 of an unselected combo needs
        // no special case in a caller.
        return index >= 0 && index < DeviceCount() ? names[static_cast<size_t>(index)] : "";
    }
    void ReopenDevice() override { ++reopens; }
    std::vector<std::string> names{"Line In (USB Audio)", "Mic"};
    int reopens = 0;
};

class CountingTrend : public TrendGraphSink {
  public:
    void DrawTraceSegment(Trace, int, int, int, int) override {}
    // Counts the markers alone; the trace segments are ignored.
    void DrawUnitChangeMarker() override { ++markers; }
    int markers = 0;
};

class DialogSteps : public ::testing::Test {
  protected:
    DialogSteps() : clock(0, LocalTime{2024, 1, 15, 9, 30, 0}) {
        ApplyStartupSettings(meter.settings);
        ApplyStartupGraphSettings(meter.settings);
        // The meter holds plain pointers to other members of the fixture. They are constructed
        // before this body runs and live as long as the test does.
        meter.window = &window;
        meter.clock = &clock;
        meter.trend = &trend;
        meter.names.programFolder = "/opt/counter/";
        meter.names.logFolder = "/opt/counter/gc20240115";
        meter.names.logBaseName = "gc-LineIn(U-091500";
    }
    // Left to each test, so that it can change the record before the controls are filled from it.
    void Open() { InitDialogPages(meter, host, controls); }

    Meter meter;
    test::RecordingWindow window;
    ManualClock clock;
    CountingTrend trend;
    FakeHost host;
    RecordingControls controls;
};

TEST(ParseEditInt, ReadsLikeTheEdits) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Other rules than for the settings file: text without a number gives 0 instead of nothing,
    // and a plus sign is accepted. Leading blanks and tabs are skipped, and numbers beyond 32 bits
    // are held at the limits.
    for (const Case c : {Case{"5000", 5000},
                         {"  -12x", -12},
                         {"+7", 7},
                         {"", 0},
                         {"abc", 0},
                         {"-", 0},
                         {"40000", 40000},
                         {"99999999999", 2147483647},
                         {"-99999999999", INT32_MIN},
                         {"\t3", 3},
                         {"1 2", 1}})
        EXPECT_EQ(ParseEditInt(c.text), c.value) << c.text;
}

TEST_F(DialogSteps, OpeningShowsTheRecord) {
    meter.settings.pulseShape = PulseShape::Tone;
    // Not a step of the list; opening selects the nearest one, 40.
    meter.settings.toneDeadTimeMs = 37.3;
    meter.settings.dcOffset = -100;
    meter.settings.deviceIndex = 1;
    Open();
    EXPECT_TRUE(controls.IsChecked(C::DialogToneRadio));
    EXPECT_FALSE(controls.IsChecked(C::DialogPulseRadio));
    EXPECT_EQ(controls.Selected(C::ZoomCombo), "2");
    EXPECT_EQ(controls.get(C::DeviceCombo).entries, host.names);
    EXPECT_EQ(controls.Selection(C::DeviceCombo), 1);
    EXPECT_TRUE(controls.get(C::DeviceCombo).enabled);
    EXPECT_EQ(controls.Text(C::ThresholdEdit), "8000");
    EXPECT_EQ(controls.Text(C::OffsetEdit), "-100");
    EXPECT_EQ(controls.get(C::DeadTimeCombo).entries, DeadTimeEntries(PulseShape::Tone));
    EXPECT_EQ(controls.Selected(C::DeadTimeCombo), "40");
    EXPECT_EQ(controls.Selected(C::TriggerDelayCombo), "5");
    EXPECT_EQ(controls.Text(C::DialogFactorEdit), "150");
    EXPECT_EQ(controls.Selected(C::DialogTargetCombo), "100");
    EXPECT_EQ(controls.Text(C::LogNameField), " gc-LineIn(U-091500.txt");
    EXPECT_EQ(controls.Text(C::LogFolderField), "/opt/counter/gc20240115");
    EXPECT_TRUE(controls.IsChecked(C::OpenLogCheck));
    EXPECT_TRUE(controls.IsChecked(C::UnitDoseRadio));
    EXPECT_EQ(controls.Selected(C::CpmScaleCombo), "200");
    EXPECT_EQ(controls.Selected(C::DoseScaleCombo), "1.00");
    EXPECT_EQ(window.text(Control::FactorEdit), "150");  // the Geiger page syncs
}

TEST_F(DialogSteps, NoDeviceAndMeasuring) {
    host.names.clear();
    meter.state.measuring = true;
    Open();
    EXPECT_EQ(controls.get(C::DeviceCombo).entries,
              std::vector<std::string>{"入力デバイスが見つかりません"});
    // The note about the missing device is an entry but is not selected, since selecting position
    // 0 would stand for a real device.
    EXPECT_EQ(controls.Selection(C::DeviceCombo), -1);
    EXPECT_FALSE(controls.get(C::DeviceCombo).enabled);
}

TEST_F(DialogSteps, OkWithoutDevicesHandsMinusOneToTheReopen) {
    host.names.clear();
    Open();
    ApplyDialogOk(meter, host, controls);
    EXPECT_EQ(meter.settings.deviceIndex, -1);
    EXPECT_EQ(meter.names.deviceName, "");
    // The file is named after the device, so without a device name just the ending remains.
    EXPECT_EQ(meter.names.settingsFilePath, "/opt/counter/.ini");
    EXPECT_EQ(window.text(Control::TitleFrame), " 2024-01-15 ( Inp.Device :  )");
    // The reopen is asked for even when there is no device to open.
    EXPECT_EQ(host.reopens, 1);
}

TEST_F(DialogSteps, OkKeepsFieldsWhoseListHasNoSelection) {
    meter.settings.amplitudeZoom = 7;
    meter.settings.fixedCountTarget = 37;
    Open();
    // The two lists treat an unlisted value differently: zoom 7 selects nothing, while target 37
    // selects 100.
    EXPECT_EQ(controls.Selection(C::ZoomCombo), -1);
    EXPECT_EQ(controls.Selected(C::DialogTargetCombo), "100");
    controls.SetSelection(C::DeadTimeCombo, -1);
    controls.SetSelection(C::TriggerDelayCombo, -1);
    controls.SetSelection(C::DialogTargetCombo, -1);
    ApplyDialogOk(meter, host, controls);
    EXPECT_EQ(meter.settings.amplitudeZoom, 7);
    EXPECT_EQ(meter.settings.pulseDeadTimeMs, 0.5);
    EXPECT_EQ(meter.settings.triggerDelayMs, 5);
    // The target does not stay at 37: without a selection it ends as 100, which is also what
    // TargetOfIndex gives for -1.
    EXPECT_EQ(meter.settings.fixedCountTarget, 100);
}

TEST_F(DialogSteps, OkSetsOnlyTheDeadTimeOfTheShapeChosen) {
    Open();
    controls.SetChecked(C::DialogToneRadio, true);  // not clicked: no shape change yet
    EXPECT_EQ(meter.settings.pulseShape, PulseShape::Pulse);
    // The list still holds the pulse entries, where position 8 reads 0.8. OK goes by the checked
    // radio and the position, so it stores 8 x 10 = 80 ms for Tone.
    controls.SetSelection(C::DeadTimeCombo, 8);
    ApplyDialogOk(meter, host, controls);
    EXPECT_EQ(meter.settings.pulseShape, PulseShape::Tone);
    EXPECT_EQ(meter.settings.toneDeadTimeMs, 80);
    EXPECT_EQ(meter.settings.pulseDeadTimeMs, 0.5);
    EXPECT_TRUE(window.IsChecked(Control::ToneRadio));
}

TEST_F(DialogSteps, ShapeOptionRefillsTheListAndSelectsTheStoredDeadTime) {
    meter.settings.toneDeadTimeMs = 60;
    Open();
    // Position 9 is 0.9 in the pulse list. The next call fills the list again from the stored 0.5,
    // and the pick is lost.
    controls.SetSelection(C::DeadTimeCombo, 9);  // picked, not applied
    OnShapeChosen(meter, controls, PulseShape::Pulse);
    EXPECT_EQ(controls.Selected(C::DeadTimeCombo), "0.5");
    OnShapeChosen(meter, controls, PulseShape::Tone);
    EXPECT_EQ(meter.settings.pulseShape, PulseShape::Tone);
    // The tone list has 9 entries and the pulse list 11, so the size shows that the list was
    // exchanged.
    EXPECT_EQ(controls.get(C::DeadTimeCombo).entries.size(), 9u);
    EXPECT_EQ(controls.Selected(C::DeadTimeCombo), "60");
    EXPECT_TRUE(window.IsChecked(Control::ToneRadio));
    EXPECT_FALSE(window.IsChecked(Control::PulseRadio));
}

TEST_F(DialogSteps, DefaultSetsRecordAndControlsAndMarksEachGraphChange) {
    struct Case {
        GraphUnit unit;
        int cpm;
        int dose;
        int markers;
    };
    // Default sets dose rate, CPM scale 2 and dose scale 1, with one marker for each of the three
    // that differed. Cpm with scales 0 and 3 differs in all of them and gives 3 markers; dose rate
    // with scales 2 and 0 differs in one.
    for (const Case c : {Case{GraphUnit::DoseRate, 2, 1, 0},
                         {GraphUnit::Cpm, 2, 1, 1},
                         {GraphUnit::Cpm, 0, 3, 3},
                         {GraphUnit::DoseRate, 2, 0, 1}}) {
        meter.settings.graphUnit = c.unit;
        meter.settings.cpmFullScaleIndex = c.cpm;
        meter.settings.doseFullScaleIndex = c.dose;
        meter.settings.pulseShape = PulseShape::Tone;
        meter.settings.toneDeadTimeMs = 70;
        meter.settings.plotMinuteTrace = 0;
        Open();
        // Cleared after opening, so that the count holds the markers of Default alone.
        trend.markers = 0;
        ApplyDialogDefault(meter, controls);
        EXPECT_EQ(trend.markers, c.markers);
        EXPECT_EQ(meter.settings.triggerThreshold, 5000);
        EXPECT_EQ(meter.settings.pulseDeadTimeMs, 0.5);
        // Default keeps the shape; it resets both dead times, and the list shows the 30 that
        // belongs to Tone.
        EXPECT_EQ(meter.settings.pulseShape, PulseShape::Tone);
        EXPECT_EQ(meter.settings.graphUnit, GraphUnit::DoseRate);
        EXPECT_EQ(meter.settings.plotMinuteTrace, 1);
        EXPECT_EQ(controls.Selected(C::DeadTimeCombo), "30");
        EXPECT_EQ(controls.Selected(C::TriggerDelayCombo), "5");
        EXPECT_EQ(controls.Text(C::ThresholdEdit), "5000");
        EXPECT_TRUE(controls.IsChecked(C::UnitDoseRadio));
        EXPECT_FALSE(controls.IsChecked(C::UnitCpmRadio));
        EXPECT_EQ(window.text(Control::GraphFrame), "[μSv/h] ");
    }
}

}  // namespace
}  // namespace vx
