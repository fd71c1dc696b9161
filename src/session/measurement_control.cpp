/*
 * Turns the operator's actions into changes of the meter's state, published events and panel
 * updates. Startup forms the device's names and paths first, then resets the counting state. Start
 * forms a fresh log name and publishes the start event to the listeners, whose outcome the panels
 * then show. Stop and closing both end the measurement through EndMeasurement, while ReStart keeps
 * it running.
 */
#include "session/measurement_control.h"

#include "engine/decimal_prefix.h"
#include "engine/measurement.h"
#include "engine/summary.h"
#include "log/device_tag.h"
#include "log/log_folder.h"
#include "settings/dialog_lists.h"

namespace vx {

void FormStartupNames(MeterStation& station, const std::string& dataFolder) {
    Meter& m = station.meter;
    ProgramNames& n = m.names;
    const LocalTime now = m.clock->Now();
    station.panels.ShowTitle(now, n.deviceName);
    n.logFolder = CreateLogFolder(dataFolder, now);
    const std::string tag = DeviceTag(n.deviceName);
    // No measurement has a start time yet, so a "*" stands in its place until OnStartClicked forms
    // the real name.
    n.logBaseName = "gc-" + tag + "-*";
    n.logFilePath = LogFilePath(n.logFolder, n.logBaseName);
    n.settingsFilePath = dataFolder + tag + ".ini";
}

void ShowInitialState(MeterStation& station) {
    Meter& m = station.meter;
    MeasurementState& st = m.state;
    station.panels.ShowInitialState(m.settings, m.names.logBaseName);
    st.minuteCount = 0;
    st.pulseInterval = 0.0;
    st.lastPulseTime = m.clock->NowMs();
    st.scaleOver = false;
    station.plotter.ShowInitial();
    ApplyStartupGraphSettings(m.settings);
}

void OnStartClicked(MeterStation& station) {
    Meter& m = station.meter;
    ProgramNames& n = m.names;
    MeasurementStarted e = BeginMeasurement(m);
    n.logBaseName = LogBaseName(DeviceTag(n.deviceName), e.time);
    n.logFilePath = LogFilePath(n.logFolder, n.logBaseName);
    e.deviceName = n.deviceName;
    e.logFolder = n.logFolder;
    e.logBaseName = n.logBaseName;
    e.lastStopMs = station.controller.stopTime;
    // The names must be in the event before this, and log.created() is read only after it, once
    // the log has heard of the start.
    m.events.Publish(e);

    station.controller.blinkOn = true;
    m.window->StartTimer(kBlinkTimerId, kBlinkPeriodMs);
    // Without a file the measurement runs on: the panels and the graph still count.
    station.panels.ShowStartButtons(station.log.created());
    if (!station.log.created())
        station.panels.ShowLogCreateFailed(n.logFilePath, station.log.createError());
}

void OnReStartClicked(MeterStation& station) {
    Meter& m = station.meter;
    // The summary comes before RestartCounters, while the counts it tells of are still there.
    WriteSummary(m, SummaryKind::Break, m.state.measuring);
    RestartCounters(m);
    station.panels.ShowReStarted();
}

void OnStopClicked(MeterStation& station) {
    Meter& m = station.meter;
    station.panels.ShowStopping();
    m.window->StopTimer(kBlinkTimerId);
    // Read before EndMeasurement, while state.measuring still tells whether a measurement was
    // running.
    const bool showLog = m.settings.openLogAfterStop == 1 && m.state.measuring;
    const bool wasMeasuring = EndMeasurement(m);
    // A log that lost records, or was never created, is not reported as saved.
    station.panels.ShowStopped(wasMeasuring, station.log.savedWhole());
    station.controller.stopTime = m.clock->NowMs();
    if (showLog) m.window->OpenWithShell(m.names.logFilePath);
}

void SummariseOnClose(MeterStation& station) {
    if (!station.meter.state.measuring) return;
    EndMeasurement(station.meter);
}

void OnPulseShapeClicked(Meter& m, Control radio) {
    m.settings.pulseShape = radio == Control::ToneRadio ? PulseShape::Tone : PulseShape::Pulse;
}

void OnFactorTyped(Meter& m, std::string_view text) {
    // Cutting at nine characters makes "12.3456789" read as "12.345678"; an empty text is a valid
    // cut too.
    m.settings.conversionFactor = ClampFactor(ReadDecimalPrefix(text.substr(0, kFactorTextChars)));
}

void OnTargetCountChanged(Meter& m) {
    m.settings.fixedCountTarget = TargetOfIndex(m.window->Selection(Control::TargetCountCombo));
}

void OnBlinkTimer(MeterStation& station) {
    // Start sets blinkOn to true, so the first tick shows the off phase.
    station.controller.blinkOn = !station.controller.blinkOn;
    station.panels.ShowBlink(station.controller.blinkOn);
}

}  // namespace vx
