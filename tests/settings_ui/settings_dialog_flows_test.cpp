/*
 * Drives the settings dialog as a user would and checks what reaches the meter record, the main
 * window, the device host and the graph sink. Most tests prepare the record, open the dialog,
 * change controls and leave by OK, Cancel, Escape, the close box or Enter. Two kinds of change are
 * told apart: edits and list choices wait for OK, while the pulse shape radios and the Default
 * button write to the record at once and survive a Cancel. The parameterised tests pin down how
 * typed numbers are read and limited, and which dead time list entry stands for a stored value.
 */
#include <QApplication>
#include <QKeyEvent>

#include "dialog_fixture.h"

namespace vx::test {
namespace {

using C = DialogControl;

TEST_F(DialogTest, OkWhileMeasuringKeepsTheDeviceAndAppliesTheRest) {
    meter.state.measuring = true;
    meter.names.logBaseName = "gc-LineIn(U-091500";
    const ProgramNames before = meter.names;
    Open();
    // The list is disabled while measuring, but setCurrentIndex works on a disabled combo too, so
    // OK does meet a changed choice here and has to pass over it.
    Combo(C::DeviceCombo)->setCurrentIndex(1);
    Edit(C::ThresholdEdit)->setText("1200");
    // Entry 6 of the target list is 1000, the last one. The main window's own target list must
    // follow to the same index.
    Combo(C::DialogTargetCombo)->setCurrentIndex(6);
    ClickOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(meter.settings.deviceIndex, 0);
    EXPECT_TRUE(host.reopenedOn.empty());
    EXPECT_EQ(meter.names.deviceName, before.deviceName);
    EXPECT_EQ(meter.names.logBaseName, before.logBaseName);
    EXPECT_EQ(meter.names.logFilePath, before.logFilePath);
    EXPECT_EQ(meter.names.settingsFilePath, before.settingsFilePath);
    // Counts writes instead of comparing text, so even writing the same name again would fail.
    EXPECT_EQ(window.at(Control::LogNameLine).textSets, 0);
    EXPECT_EQ(meter.settings.triggerThreshold, 1200);
    EXPECT_EQ(meter.settings.fixedCountTarget, 1000);
    EXPECT_EQ(window.Selection(Control::TargetCountCombo), 6);
}

TEST_F(DialogTest, OkWhileIdleReopensAndShowsThePlaceholderLogName) {
    // A finished measurement had shown its real name.
    meter.names.logBaseName = "gc-LineIn(U-091500";
    window.SetText(Control::LogNameLine, " gc-LineIn(U-091500.txt");
    window.SetText(Control::LogLabel, "Saved :");
    // The first turn confirms device 0, which is already in use, and the second moves to device 1.
    // The checks after the loop see the state left by the second.
    for (int device : {0, 1}) {
        Open();
        Combo(C::DeviceCombo)->setCurrentIndex(device);
        ClickOk();
    }
    EXPECT_EQ(host.reopenedOn, (std::vector<int32_t>{0, 1}));  // unchanged device too
    EXPECT_EQ(meter.settings.deviceIndex, 1);
    EXPECT_EQ(meter.names.deviceName, "USB Mic 2");
    // The name loses its spaces, and a star stands where the finished measurement had 091500. The
    // log path and the settings file name are built from the same shortened device name.
    EXPECT_EQ(meter.names.logBaseName, "gc-USBMic2-*");
    EXPECT_EQ(window.text(Control::LogNameLine), " gc-USBMic2-*.txt");
    EXPECT_EQ(window.text(Control::LogLabel), "Log File :");
    EXPECT_EQ(window.text(Control::TitleFrame), " 2024-01-15 ( Inp.Device : USB Mic 2 )");
    EXPECT_EQ(meter.names.logFilePath, "/opt/counter/gc20240115/gc-USBMic2-*.txt");
    EXPECT_EQ(meter.names.settingsFilePath, "/opt/counter/USBMic2.ini");
}

TEST_F(DialogTest, PulseThenCancelKeepsPulse) {
    meter.settings.pulseShape = PulseShape::Tone;
    Open();
    EXPECT_TRUE(Button(C::DialogToneRadio)->isChecked());
    EXPECT_EQ(Combo(C::DeadTimeCombo)->count(), 9);
    // The click writes the shape to the record, moves the main window's radios and swaps the 9
    // tone dead times for the 11 pulse ones, all before the dialog is closed. Cancel therefore has
    // nothing to undo.
    Button(C::DialogPulseRadio)->click();
    EXPECT_EQ(meter.settings.pulseShape, PulseShape::Pulse);
    EXPECT_TRUE(window.IsChecked(Control::PulseRadio));
    EXPECT_FALSE(window.IsChecked(Control::ToneRadio));
    EXPECT_EQ(Combo(C::DeadTimeCombo)->count(), 11);
    EXPECT_EQ(Combo(C::DeadTimeCombo)->currentText(), "0.5");
    ClickCancel();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(meter.settings.pulseShape, PulseShape::Pulse);
    EXPECT_TRUE(window.IsChecked(Control::PulseRadio));
}

TEST_F(DialogTest, TheChosenShapeClickedAgainRefillsTheDeadTimeList) {
    Open();
    Combo(C::DeadTimeCombo)->setCurrentIndex(9);  // picked, not applied
    // Clicking a radio that is already checked emits clicked but not toggled, so the refill cannot
    // depend on a change of state. The list goes back to the record's 0.5 and the unapplied pick
    // is lost.
    Button(C::DialogPulseRadio)->click();
    EXPECT_EQ(Combo(C::DeadTimeCombo)->currentText(), "0.5");
    EXPECT_EQ(meter.settings.pulseDeadTimeMs, 0.5);
}

TEST_F(DialogTest, DefaultThenCancelKeepsTheDefaults) {
    // Every value set here differs from its default, so each check below shows a real change. The
    // threshold default of 5000 also differs from the 8000 the record has after start-up.
    meter.settings.triggerThreshold = 1234;
    meter.settings.conversionFactor = 570;
    meter.settings.pulseDeadTimeMs = 0.9;
    meter.settings.polarityInverted = 1;
    meter.settings.graphUnit = GraphUnit::Cpm;
    Open();
    ClickDefault();
    EXPECT_TRUE(dialog->isVisible() || !dialog->result());  // still open
    EXPECT_EQ(Edit(C::ThresholdEdit)->text(), "5000");
    EXPECT_EQ(Edit(C::DialogFactorEdit)->text(), "150");
    EXPECT_EQ(Combo(C::DeadTimeCombo)->currentText(), "0.5");
    EXPECT_EQ(Combo(C::ZoomCombo)->currentText(), "2");
    EXPECT_EQ(Combo(C::TriggerDelayCombo)->currentText(), "5");
    EXPECT_EQ(Combo(C::DialogTargetCombo)->currentText(), "100");
    EXPECT_FALSE(Button(C::InvertCheck)->isChecked());
    EXPECT_TRUE(Button(C::UnitDoseRadio)->isChecked());
    // The single marker belongs to the unit going from cpm back to dose rate.
    EXPECT_EQ(trend.markers, 1);
    ClickCancel();
    EXPECT_EQ(meter.settings.triggerThreshold, 5000);
    EXPECT_EQ(meter.settings.conversionFactor, 150);
    EXPECT_EQ(meter.settings.pulseDeadTimeMs, 0.5);
    EXPECT_EQ(meter.settings.polarityInverted, 0);
    EXPECT_EQ(meter.settings.graphUnit, GraphUnit::DoseRate);
    EXPECT_EQ(window.text(Control::FactorEdit), "150");
    EXPECT_EQ(window.text(Control::GraphFrame), "[μSv/h] ");
}

TEST_F(DialogTest, CancelEscapeAndTheCloseBoxReadNoControl) {
    for (int way = 0; way < 3; ++way) {
        Open();
        // The dialog has to be visible first, or the isVisible check after each way out would
        // prove nothing.
        dialog->show();
        Edit(C::ThresholdEdit)->setText("1");
        // Unlike click(), setChecked does not emit clicked. The radio shows cpm, yet the record
        // must still say dose rate afterwards.
        Button(C::UnitCpmRadio)->setChecked(true);
        if (way == 0) {
            ClickCancel();
        } else if (way == 1) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers the key before it returns, so no event loop has to run.
            QApplication::sendEvent(dialog.get(), &escape);
        } else {
            dialog->close();
        }
        EXPECT_FALSE(dialog->isVisible()) << way;
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << way;
        EXPECT_EQ(meter.settings.triggerThreshold, 8000) << way;
        EXPECT_EQ(meter.settings.graphUnit, GraphUnit::DoseRate) << way;
    }
    EXPECT_TRUE(host.reopenedOn.empty());
    EXPECT_EQ(trend.markers, 0);
}

// A shape, the dead time put in the record for it, the list text that should appear, and the value
// the record should hold after OK.
struct NearestCase {
    PulseShape shape;
    double deadTimeMs;
    const char* shown;
    double stored;
};

class DialogDeadTimes : public DialogTest, public ::testing::WithParamInterface<NearestCase> {};

// OK stores the entry shown even if the list was never touched, so a value between two entries is
// rounded for good: 37.3 in the record becomes 40.
TEST_P(DialogDeadTimes, ShowsTheNearestEntryAndOkStoresIt) {
    const NearestCase& c = GetParam();
    meter.settings.pulseShape = c.shape;
    (c.shape == PulseShape::Tone ? meter.settings.toneDeadTimeMs : meter.settings.pulseDeadTimeMs) =
        c.deadTimeMs;
    Open();
    EXPECT_EQ(Combo(C::DeadTimeCombo)->currentText(), c.shown);
    ClickOk();
    EXPECT_DOUBLE_EQ(CurrentDeadTimeMs(meter.settings), c.stored);
}

// 37.3 is 2.7 from 40 and 7.3 from 30; 34.9 is 4.9 from 30 and 5.1 from 40. 0.44 lies nearer 0.4,
// while 0.45 is midway and goes to the upper entry, 0.5.
INSTANTIATE_TEST_SUITE_P(Table, DialogDeadTimes,
                         ::testing::Values(NearestCase{PulseShape::Tone, 37.3, "40", 40},
                                           NearestCase{PulseShape::Tone, 34.9, "30", 30},
                                           NearestCase{PulseShape::Pulse, 0.44, "0.4", 0.4},
                                           NearestCase{PulseShape::Pulse, 0.45, "0.5", 0.5},
                                           NearestCase{PulseShape::Pulse, 0.1814, "0.2", 0.2}));

// The text typed into an edit and the integer the record should hold after OK.
struct EditCase {
    const char* text;
    int32_t value;
};

class OffsetEdit : public DialogTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(OffsetEdit, IsLimitedToTheOffsetRange) {
    Open();
    Edit(C::OffsetEdit)->setText(GetParam().text);
    ClickOk();
    EXPECT_EQ(meter.settings.dcOffset, GetParam().value) << GetParam().text;
}

// The range is -32766 to 32767, so the low end is one short of a mirror image: -32767 already
// moves to -32766. Reading skips leading blanks and stops at the first character that is no digit,
// giving 12 for "  12x" and 0 for "abc".
INSTANTIATE_TEST_SUITE_P(Table, OffsetEdit,
                         ::testing::Values(EditCase{"-100", -100}, EditCase{"-32766", -32766},
                                           EditCase{"-32767", -32766}, EditCase{"-32768", -32766},
                                           EditCase{"-99999", -32766}, EditCase{"32767", 32767},
                                           EditCase{"32768", 32767}, EditCase{"abc", 0},
                                           EditCase{"  12x", 12}));

class FactorEdit : public DialogTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FactorEdit, BelowOneBecomesOneAndTheEditSaysSo) {
    Open();
    Edit(C::DialogFactorEdit)->setText(GetParam().text);
    ClickOk();
    EXPECT_EQ(meter.settings.conversionFactor, GetParam().value) << GetParam().text;
    // The dialog object outlives OK, so its edit can still be read. It must show the 1 that was
    // stored, not the text that was typed.
    if (GetParam().value == 1) {
        EXPECT_EQ(Edit(C::DialogFactorEdit)->text(), "1");
    }
    EXPECT_EQ(window.text(Control::FactorEdit), std::to_string(GetParam().value));
}

// Empty text and "x9" hold no leading number and end up as 1, just as 0 and -5 do. The last case
// is the border itself, which is kept.
INSTANTIATE_TEST_SUITE_P(Table, FactorEdit,
                         ::testing::Values(EditCase{"0", 1}, EditCase{"-5", 1}, EditCase{"", 1},
                                           EditCase{"x9", 1}, EditCase{"570", 570},
                                           EditCase{"1", 1}));

// No range applies here, unlike the offset: 40000 passes the offset's upper limit of 32767 and -5
// is negative, and both are stored unchanged.
TEST_F(DialogTest, ThresholdIsTakenAsTyped) {
    for (const EditCase c : {EditCase{"40000", 40000}, {"-5", -5}, {"7848", 7848}}) {
        Open();
        Edit(C::ThresholdEdit)->setText(c.text);
        ClickOk();
        EXPECT_EQ(meter.settings.triggerThreshold, c.value);
    }
}

// The unit and each scale count separately. The dose scale gets its marker even though the graph
// has just been switched to cpm.
TEST_F(DialogTest, UnitAndBothScalesInOneOkDrawThreeMarkers) {
    Open();
    Button(C::UnitCpmRadio)->click();
    Combo(C::CpmScaleCombo)->setCurrentIndex(3);
    Combo(C::DoseScaleCombo)->setCurrentIndex(0);
    ClickOk();
    EXPECT_EQ(trend.markers, 3);
    EXPECT_EQ(meter.settings.graphUnit, GraphUnit::Cpm);
    EXPECT_EQ(meter.settings.cpmFullScaleIndex, 3);
    EXPECT_EQ(meter.settings.doseFullScaleIndex, 0);
    EXPECT_EQ(window.text(Control::GraphFrame), "[cpm] ");
}

// Both traces are on after start-up, so one click on each turns it off.
TEST_F(DialogTest, TraceChecksAloneDrawNoMarker) {
    Open();
    Button(C::MinuteTraceCheck)->click();
    Button(C::FixedTraceCheck)->click();
    ClickOk();
    EXPECT_EQ(trend.markers, 0);
    EXPECT_EQ(meter.settings.plotMinuteTrace, 0);
    EXPECT_EQ(meter.settings.plotFixedCountTrace, 0);
    EXPECT_EQ(window.text(Control::GraphFrame), "[μSv/h] ");  // set on every OK
}

TEST_F(DialogTest, EveryValueMakesTheRoundTripThroughTheDialog) {
    meter.settings.amplitudeZoom = 0.5;
    meter.settings.dcOffset = -100;
    meter.settings.pulseDeadTimeMs = 0.3;
    meter.settings.triggerDelayMs = 10;
    meter.settings.polarityInverted = 1;
    meter.settings.openLogAfterStop = 0;
    // Each value set above is a list entry or within its range, so nothing is rounded or limited
    // on the way and the whole record can be compared.
    const CounterSettings before = meter.settings;
    Open();
    ClickOk();
    CounterSettings after = meter.settings;
    EXPECT_DOUBLE_EQ(after.pulseDeadTimeMs, 0.3);
    // The dead time was compared just before with a tolerance for the last bits. Copying the old
    // value over lets the exact comparison below cover all the other fields, including those this
    // test does not name.
    after.pulseDeadTimeMs = before.pulseDeadTimeMs;
    EXPECT_EQ(after, before);
}

TEST_F(DialogTest, EnterIsOk) {
    Open();
    dialog->show();
    Edit(DialogControl::ThresholdEdit)->setText("2500");
    // An auto-default push button becomes the default while it has the focus; with the focus in an
    // edit, Return goes to the dialog's own default button.
    Edit(DialogControl::ThresholdEdit)->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(meter.settings.triggerThreshold, 2500);
}

}  // namespace
}  // namespace vx::test
