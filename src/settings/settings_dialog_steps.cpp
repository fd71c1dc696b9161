/*
 * Moves settings between the meter's record and the dialog's controls. The Init functions fill the
 * pages from the record, ApplyDialogOk reads the controls back into it, and OnShapeChosen and
 * ApplyDialogDefault change record and controls together at once. Sync runs after such changes to
 * bring the dependent controls in line, and ApplyGraph compares old and new graph settings before
 * storing them. List selections travel as indexes, with -1 for none, and most steps treat -1 as
 * "keep the stored value".
 */
#include "settings/settings_dialog_steps.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "log/device_tag.h"
#include "log/log_folder.h"
#include "log/time_text.h"
#include "present/trend_graph_sink.h"
#include "settings/dialog_lists.h"
#include "settings/settings_store.h"

namespace vx {

namespace {

using C = DialogControl;

// Together with the upper bound this keeps the cast to int16_t in ApplyDialogOk lossless.
constexpr int16_t kMinDialogOffset = -32766;
constexpr int16_t kMaxDialogOffset = 32767;

std::string Decimal(int32_t value) {
    // The longest value, "-2147483648", takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

void Sync(Meter& meter, DialogControls& controls) {
    // The adapter lets SyncControlsFromSettings select the dialog's dead-time entry; it exists
    // only for this call.
    DialogDeadTimeList list(controls);
    SyncControlsFromSettings(meter, &list);
}

void SetWindowText(Meter& meter, Control control, std::string_view text) {
    // A meter may have no window; the record is still updated, only the text is skipped.
    if (meter.window) meter.window->SetText(control, text);
}

void DrawMarker(Meter& meter) {
    if (meter.trend) meter.trend->DrawUnitChangeMarker();
}

const char* UnitCaption(GraphUnit unit) {
    return unit == GraphUnit::Cpm ? "[cpm] " : "[μSv/h] ";
}

// Step 1 of OK, only while no measurement runs: the device chosen, its names, a reopen.
void ApplyDevice(Meter& meter, DialogHost& host, DialogControls& controls) {
    CounterSettings& s = meter.settings;
    ProgramNames& names = meter.names;
    // With nothing selected this stores -1, and the device name becomes empty rather than being
    // asked of the host.
    s.deviceIndex = controls.Selection(C::DeviceCombo);
    names.deviceName = s.deviceIndex >= 0 ? host.DeviceName(s.deviceIndex) : std::string();
    const std::string date = meter.clock ? TimeText(meter.clock->Now(), TimeForm::Date) : "";
    SetWindowText(meter, Control::TitleFrame,
                  " " + date + " ( Inp.Device : " + names.deviceName + " )");
    // The order matters from here: the base name comes from the device name, and the log label and
    // log path come from the base name.
    names.logBaseName = "gc-" + DeviceTag(names.deviceName) + "-*";
    SetWindowText(meter, Control::LogLabel, "Log File :");
    SetWindowText(meter, Control::LogNameLine, " " + names.logBaseName + ".txt");
    names.logFilePath = LogFilePath(names.logFolder, names.logBaseName);
    names.settingsFilePath = SettingsFilePath(names.programFolder, names.deviceName);
    // Last, because the host opens the device by the deviceIndex stored above.
    host.ReopenDevice();
}

// Steps 14 to 16 of OK and 12 to 14 of "Default": the unit and both full scales, with a
// unit-change label for each one that changes.
void ApplyGraph(Meter& meter, GraphUnit unit, int cpmScale, int doseScale) {
    CounterSettings& s = meter.settings;
    // Each comparison must come before its assignment, or the change would go unseen. The three
    // are independent: a new unit and two new scales draw three markers.
    if (unit != s.graphUnit) DrawMarker(meter);
    s.graphUnit = unit;
    SetWindowText(meter, Control::GraphFrame, UnitCaption(unit));
    if (cpmScale != s.cpmFullScaleIndex) DrawMarker(meter);
    s.cpmFullScaleIndex = cpmScale;
    if (doseScale != s.doseFullScaleIndex) DrawMarker(meter);
    s.doseFullScaleIndex = doseScale;
}

}  // namespace

// Reads an edit field leniently: leading blanks, one optional sign, then digits up to the first
// other character. " +12abc" gives 12, and a text without digits gives 0, so an emptied field
// counts as zero.
int32_t ParseEditInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // One above the largest int32_t, so that -2147483648 can be reached. Holding the magnitude
    // here at each digit keeps long input from overflowing; a positive result is cut to
    // 2147483647.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    if (negative) return static_cast<int32_t>(-magnitude);
    return static_cast<int32_t>(std::min(magnitude, kLimit - 1));
}

void DialogDeadTimeList::SelectDeadTimeEntry(int index) {
    controls_.SetSelection(C::DeadTimeCombo, index);
}

void InitInputPage(Meter& meter, DialogHost& host, DialogControls& controls) {
    const CounterSettings& s = meter.settings;
    controls.SetChecked(
        s.pulseShape == PulseShape::Pulse ? C::DialogPulseRadio : C::DialogToneRadio, true);
    controls.SetEntries(C::ZoomCombo, ZoomEntries());
    // A zoom that is not in the list leaves it unselected, and OK then keeps the stored zoom.
    controls.SetSelection(C::ZoomCombo, ZoomIndex(s.amplitudeZoom));
    controls.SetChecked(C::InvertCheck, s.polarityInverted == 1);
    const int count = host.DeviceCount();
    if (count > 0) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(host.DeviceName(i));
        controls.SetEntries(C::DeviceCombo, names);
        // A stored index past the present device count, as after a device was unplugged, shows no
        // selection.
        controls.SetSelection(C::DeviceCombo, s.deviceIndex < count ? s.deviceIndex : -1);
    } else {
        controls.SetEntries(C::DeviceCombo, {kNoDeviceEntry});
        controls.SetSelection(C::DeviceCombo, -1);
    }
    // Matches ApplyDialogOk, which skips the device step while a measurement runs.
    if (meter.state.measuring) controls.SetEnabled(C::DeviceCombo, false);
}

void InitPulsePage(Meter& meter, DialogControls& controls) {
    const CounterSettings& s = meter.settings;
    controls.SetText(C::ThresholdEdit, Decimal(s.triggerThreshold));
    controls.SetText(C::OffsetEdit, Decimal(s.dcOffset));
    // Filling the list clears its selection; the Sync in InitGeigerPage comes afterwards, so this
    // page must be filled first.
    controls.SetEntries(C::DeadTimeCombo, DeadTimeEntries(s.pulseShape));
    controls.SetEntries(C::TriggerDelayCombo, TriggerDelayEntries());
    const double delay = s.triggerDelayMs;
    // The cast drops fractions, so 2.7 selects entry 2. The range test comes first, so the cast
    // only sees values that map to entries 0 to 10.
    controls.SetSelection(C::TriggerDelayCombo,
                          delay >= 0 && delay < 11 ? static_cast<int>(delay) : -1);
}

void InitGeigerPage(Meter& meter, DialogControls& controls) {
    controls.SetText(C::DialogFactorEdit, Decimal(meter.settings.conversionFactor));
    Sync(meter, controls);
}

void InitTargetPage(Meter& meter, DialogControls& controls) {
    controls.SetEntries(C::DialogTargetCombo, TargetEntries());
    const int index = TargetIndexExact(meter.settings.fixedCountTarget);
    // Unlike the zoom, a target missing from the list shows the default entry, and OK then stores
    // that entry's target.
    controls.SetSelection(C::DialogTargetCombo, index >= 0 ? index : kDefaultTargetIndex);
}

void InitLogPage(Meter& meter, DialogControls& controls) {
    controls.SetText(C::LogNameField, " " + meter.names.logBaseName + ".txt");
    controls.SetText(C::LogFolderField, meter.names.logFolder);
    // Only the value 1 ticks the box; anything else in the record reads as off, and OK writes back
    // plain 0 or 1.
    controls.SetChecked(C::OpenLogCheck, meter.settings.openLogAfterStop == 1);
}

void InitGraphPage(Meter& meter, DialogControls& controls) {
    const CounterSettings& s = meter.settings;
    controls.SetChecked(C::MinuteTraceCheck, s.plotMinuteTrace == 1);
    controls.SetChecked(C::FixedTraceCheck, s.plotFixedCountTrace == 1);
    controls.SetChecked(s.graphUnit == GraphUnit::Cpm ? C::UnitCpmRadio : C::UnitDoseRadio, true);
    controls.SetEntries(C::CpmScaleCombo, CpmScaleEntries());
    controls.SetSelection(C::CpmScaleCombo, s.cpmFullScaleIndex);
    controls.SetEntries(C::DoseScaleCombo, DoseScaleEntries());
    controls.SetSelection(C::DoseScaleCombo, s.doseFullScaleIndex);
}

void InitDialogPages(Meter& meter, DialogHost& host, DialogControls& controls) {
    InitInputPage(meter, host, controls);
    InitPulsePage(meter, controls);
    InitGeigerPage(meter, controls);
    InitTargetPage(meter, controls);
    InitLogPage(meter, controls);
    InitGraphPage(meter, controls);
}

void OnShapeChosen(Meter& meter, DialogControls& controls, PulseShape shape) {
    meter.settings.pulseShape = shape;
    // The two shapes have lists of different length and step, so the entries are replaced before
    // Sync can select one; in the other order the selection would be lost.
    controls.SetEntries(C::DeadTimeCombo, DeadTimeEntries(shape));
    Sync(meter, controls);
}

// Reads every page into the record, device first. Sync waits until the input, pulse, target and
// log values are all stored, and the graph settings follow through ApplyGraph so that changes are
// marked.
void ApplyDialogOk(Meter& meter, DialogHost& host, DialogControls& controls) {
    CounterSettings& s = meter.settings;
    if (!meter.state.measuring) ApplyDevice(meter, host, controls);

    s.triggerThreshold = ParseEditInt(controls.Text(C::ThresholdEdit));
    // Clamped while still 32 bits wide: "40000" becomes 32767 and "-40000" becomes -32766 instead
    // of wrapping.
    s.dcOffset = static_cast<int16_t>(std::clamp<int32_t>(
        ParseEditInt(controls.Text(C::OffsetEdit)), kMinDialogOffset, kMaxDialogOffset));
    const int32_t typedFactor = ParseEditInt(controls.Text(C::DialogFactorEdit));
    s.conversionFactor = ClampFactor(typedFactor);
    if (s.conversionFactor != typedFactor) controls.SetText(C::DialogFactorEdit, "1");
    // Must be set before the dead time is read, since it decides the unit of the index and the
    // field it goes to.
    s.pulseShape = controls.IsChecked(C::DialogToneRadio) ? PulseShape::Tone : PulseShape::Pulse;

    // A stored value no entry matches (a zoom of 7 from the file) stays as it is.
    const int zoom = controls.Selection(C::ZoomCombo);
    if (zoom >= 0) s.amplitudeZoom = ZoomOfIndex(zoom);
    const int dead = controls.Selection(C::DeadTimeCombo);
    // Index 3 means 30 ms for Tone and 0.3 ms for Pulse. The other shape's dead time is left
    // alone.
    if (dead >= 0) {
        if (s.pulseShape == PulseShape::Tone)
            s.toneDeadTimeMs = dead * 10;
        else
            s.pulseDeadTimeMs = dead * 0.1;
    }
    const int delay = controls.Selection(C::TriggerDelayCombo);
    // Entries are 1 ms apart from 0, so the index is the delay itself; a stored 2.5 shown as "2"
    // becomes 2.
    if (delay >= 0) s.triggerDelayMs = delay;
    // No check for -1 here: TargetOfIndex answers it with the default target.
    s.fixedCountTarget = TargetOfIndex(controls.Selection(C::DialogTargetCombo));
    s.polarityInverted = controls.IsChecked(C::InvertCheck) ? 1 : 0;
    s.openLogAfterStop = controls.IsChecked(C::OpenLogCheck) ? 1 : 0;
    s.plotMinuteTrace = controls.IsChecked(C::MinuteTraceCheck) ? 1 : 0;
    s.plotFixedCountTrace = controls.IsChecked(C::FixedTraceCheck) ? 1 : 0;
    Sync(meter, controls);

    const GraphUnit unit =
        controls.IsChecked(C::UnitCpmRadio) ? GraphUnit::Cpm : GraphUnit::DoseRate;
    const int cpmScale = controls.Selection(C::CpmScaleCombo);
    const int doseScale = controls.Selection(C::DoseScaleCombo);
    // Without a selection the current index is passed on, so ApplyGraph sees no change and draws
    // no marker.
    ApplyGraph(meter, unit, cpmScale >= 0 ? cpmScale : s.cpmFullScaleIndex,
               doseScale >= 0 ? doseScale : s.doseFullScaleIndex);
}

// Writes each default to the record and to its control, so a following OK reads the same values
// back. The pulse shape, the device and the log names are not touched.
void ApplyDialogDefault(Meter& meter, DialogControls& controls) {
    CounterSettings& s = meter.settings;
    const CounterSettings& d = kDefaultSettings;
    // This button has a threshold of its own, separate from the one in kDefaultSettings.
    s.triggerThreshold = kDefaultButtonThreshold;
    controls.SetText(C::ThresholdEdit, Decimal(s.triggerThreshold));
    s.dcOffset = d.dcOffset;
    controls.SetText(C::OffsetEdit, Decimal(s.dcOffset));
    s.conversionFactor = d.conversionFactor;
    controls.SetText(C::DialogFactorEdit, Decimal(s.conversionFactor));
    s.amplitudeZoom = d.amplitudeZoom;
    controls.SetSelection(C::ZoomCombo, ZoomIndex(s.amplitudeZoom));
    s.triggerDelayMs = d.triggerDelayMs;
    controls.SetSelection(C::TriggerDelayCombo, static_cast<int>(s.triggerDelayMs));
    // Both dead times are reset, though the list shows only the current shape's; a later switch of
    // shape then finds its default.
    s.toneDeadTimeMs = d.toneDeadTimeMs;
    s.pulseDeadTimeMs = d.pulseDeadTimeMs;
    controls.SetSelection(C::DeadTimeCombo, DeadTimeEntryIndex(s.pulseShape, CurrentDeadTimeMs(s)));
    s.fixedCountTarget = d.fixedCountTarget;
    controls.SetSelection(C::DialogTargetCombo, TargetIndexExact(s.fixedCountTarget));
    s.polarityInverted = d.polarityInverted;
    // The check boxes here and the unit radio below get fixed states, not ones derived from d, so
    // a change to those defaults must be repeated here.
    controls.SetChecked(C::InvertCheck, false);
    s.plotMinuteTrace = d.plotMinuteTrace;
    s.plotFixedCountTrace = d.plotFixedCountTrace;
    controls.SetChecked(C::MinuteTraceCheck, true);
    controls.SetChecked(C::FixedTraceCheck, true);
    s.openLogAfterStop = d.openLogAfterStop;
    controls.SetChecked(C::OpenLogCheck, true);
    Sync(meter, controls);

    // Pressing "Default" again draws no further markers, because the record already holds these
    // values.
    ApplyGraph(meter, d.graphUnit, d.cpmFullScaleIndex, d.doseFullScaleIndex);
    controls.SetChecked(C::UnitDoseRadio, true);
    controls.SetSelection(C::CpmScaleCombo, d.cpmFullScaleIndex);
    controls.SetSelection(C::DoseScaleCombo, d.doseFullScaleIndex);
}

}  // namespace vx
