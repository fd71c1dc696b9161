/*
 * Turns clicks on the measurement and settings controls into changes of the shared Meter, its
 * window and its log. Startup must form the names before the first display, which prints the log
 * name. Start resets the counters, renames the log, reads the clocks and then creates the file;
 * ReStart writes a summary and counts afresh. Stop writes a summary, closes the log and keeps the
 * time, from which the next Start moves the graph on.
 */
#include "engine/measurement_control.h"

#include <cstdio>

#include "engine/decimal_prefix.h"
#include "engine/summary.h"
#include "log/device_tag.h"
#include "log/log_folder.h"
#include "log/log_records.h"
#include "log/log_writer.h"
#include "log/time_text.h"

namespace vx {

namespace {

constexpr const char* kHistoryHeader = "time       　 μSv/hr\r\n";
constexpr const char* kIntervalAtStart = " Σ0.000 [sec] / ( 0 [count] )";

std::string TitleCaption(const LocalTime& t, const std::string& deviceName) {
    std::string caption(" ");
    caption += TimeText(t, TimeForm::Date);
    caption += " ( Inp.Device : ";
    caption += deviceName;
    caption += " )";
    return caption;
}

void ResetCounters(MeasurementState& st) {
    st.blocksThisMinute = 0;
    st.minuteCount = 0;
    st.runCount = 0;
    st.minuteIndex = 0;
    st.runIndex = 0;
    st.minuteCountSum = 0;
    st.minutesTotal = 0;
    st.runSecondsSum = 0.0;
    st.runsTotal = 0;
    st.scaleOver = false;
}

}  // namespace

// Index 0 gives 10 and index 6 gives 1000; anything outside 0 to 6 falls back to 100, so the table
// is not read out of bounds.
int32_t TargetForIndex(int index) {
    static constexpr int32_t kTargets[] = {10, 20, 50, 100, 200, 500, 1000};
    return index >= 0 && index < 7 ? kTargets[index] : 100;
}

// Adds the whole minutes of the pause and drops the rest: 119999 ms is 119 s, which adds 1 minute.
// A graph at 0 stays there however long the pause. A sum above kGraphMinutes starts over at 0,
// while a sum equal to it is kept.
int GraphMinuteAfterPause(int graphMinute, uint32_t pauseMs) {
    if (graphMinute == 0) return 0;
    // Unsigned: a pause of 24.8 days or more cannot move the graph backwards.
    const uint64_t minutes = pauseMs / 1000u / 60u;
    const uint64_t moved = static_cast<uint64_t>(graphMinute) + minutes;
    return moved > static_cast<uint64_t>(kGraphMinutes) ? 0 : static_cast<int>(moved);
}

// The log folder is created here and Start reuses it, so a log started after midnight still goes
// into the folder of the startup day. The `*` holds the place where Start puts the time of day.
void FormStartupNames(Meter& m, const std::string& dataFolder) {
    ProgramNames& n = m.names;
    const LocalTime now = m.clock->Now();
    m.window->SetText(Control::TitleFrame, TitleCaption(now, n.deviceName));
    n.logFolder = CreateLogFolder(dataFolder, now);
    const std::string tag = DeviceTag(n.deviceName);
    n.logBaseName = "gc-" + tag + "-*";
    n.logFilePath = n.logFolder + "/" + n.logBaseName + ".txt";
    n.settingsFilePath = dataFolder + tag + ".ini";
}

void ShowInitialState(Meter& m) {
    MeasurementState& st = m.state;
    WindowOps& w = *m.window;
    char text[64];
    std::snprintf(text, sizeof text, "%d", m.settings.conversionFactor);
    w.SetText(Control::FactorEdit, text);
    const bool pulse = m.settings.pulseShape == PulseShape::Pulse;
    w.SetChecked(Control::PulseRadio, pulse);
    w.SetChecked(Control::ToneRadio, !pulse);
    st.minuteCount = 0;
    w.SetText(Control::MinuteCountLine, " Count = 0");
    st.pulseInterval = 0.0;
    w.SetText(Control::IntervalLine, " Σ0.000 [sec]");
    st.lastPulseTime = m.clock->NowMs();
    st.scaleOver = false;
    w.SetText(Control::LogLabel, "Log File :");
    w.SetText(Control::LogNameLine, " " + m.names.logBaseName + ".txt");
    w.SetEnabled(Control::ReStartButton, false);
    w.SetEnabled(Control::StopButton, false);
    m.graph.graphMinute = 0;
    if (m.trend) {
        m.trend->DrawTraceSegment(Trace::Minute, 0, 0, 0, 0);
        m.trend->DrawTraceSegment(Trace::FixedCount, 0, 0, 0, 0);
    }
    ApplyStartupGraphSettings(m.settings);
}

void OnStartClicked(Meter& m, MeasurementController& c) {
    MeasurementState& st = m.state;
    WindowOps& w = *m.window;
    ProgramNames& n = m.names;

    st.measuring = true;
    ResetCounters(st);
    st.totalCount = 0;
    st.minuteListText.Clear();
    st.runListText.Clear();
    st.minuteHistoryText.Assign(kHistoryHeader);
    w.SetText(Control::MinuteHistoryBox, st.minuteHistoryText.str());
    st.runHistoryText.Assign(kHistoryHeader);
    w.SetText(Control::RunHistoryBox, st.runHistoryText.str());
    w.SetText(Control::MinuteListPanel, "Now measuring -->\n");
    w.SetText(Control::RunListPanel, "Now measuring -->\n");
    w.SetText(Control::IntervalLine, kIntervalAtStart);

    LocalTime reading = m.clock->Now();
    w.SetText(Control::TitleFrame, TitleCaption(reading, n.deviceName));
    char name[64];
    // Two digits per field: 9:05:03 becomes -090503, so the names of one day sort by time.
    std::snprintf(name, sizeof name, "-%02d%02d%02d", reading.hour, reading.minute,
                  reading.second);
    n.logBaseName = "gc-" + DeviceTag(n.deviceName) + name;
    n.logFilePath = n.logFolder + "/" + n.logBaseName + ".txt";
    w.SetText(Control::LogLabel, "Saving to :");
    w.SetText(Control::LogNameLine, " " + n.logBaseName + ".txt");
    reading = m.clock->Now();
    st.minuteBlockStart = TimeText(reading, TimeForm::Time);
    reading = m.clock->Now();
    st.runBlockStart = TimeText(reading, TimeForm::Time);

    c.blinkOn = true;
    w.StartTimer(kBlinkTimerId, kBlinkPeriodMs);
    w.SetEnabled(Control::ReStartButton, true);
    w.SetEnabled(Control::StopButton, true);
    // Before the first Stop, stopTime is still 0 and the difference is no real pause; it has no
    // effect as long as graphMinute is still the 0 set by ShowInitialState.
    m.graph.graphMinute =
        GraphMinuteAfterPause(m.graph.graphMinute, ElapsedMs(m.clock->NowMs(), c.stopTime));

    // The clock readings come before the header: a message box about a failed write runs a
    // nested loop that counts on, and without a file the measurement runs on from here too.
    m.graph.minuteTraceLastX = m.graph.graphMinute;
    m.graph.fixedTraceLastX = m.graph.graphMinute;
    const uint32_t now = m.clock->NowMs();
    st.lastPulseTime = now;
    st.runStartTime = now;
    st.measurementStartTime = now;

    std::string reason;
    // A null log counts as a failed creation with an empty reason, so the code after the early
    // return can use m.log unchecked.
    const bool created = m.log && m.log->Create(n.logFilePath, &reason);
    if (created) w.SetEnabled(Control::StartButton, false);
    if (!created) {
        char message[160];
        std::snprintf(message, sizeof message, "%s (%d)", kLogCreateFailedText,
                      kLogCreateFailedCode);
        w.ShowStatus(StatusField::LogWrite, "Cannot create " + n.logFilePath +
                                                (reason.empty() ? "" : ": " + reason));
        w.ShowMessage(message, "", MessageIcon::Warning, true);
        return;
    }
    // `reading` now holds the time taken for runBlockStart, a later reading than the one in the
    // file name.
    m.log->WriteLogRecord(TitleRecord(reading));
    m.log->WriteLogRecord(FileNameRecord(n.logBaseName));
    m.log->WriteLogRecord(
        SettingsRecord(m.settings.conversionFactor, m.settings.fixedCountTarget, n.deviceName));
}

void OnReStartClicked(Meter& m, MeasurementController&) {
    MeasurementState& st = m.state;
    // The summary comes first because the reset clears the counts and sums it reports. The log is
    // not closed, so the same file goes on.
    WriteSummary(m, "Break");
    ResetCounters(st);
    st.pulseInterval = 0.0;
    st.measuring = true;
    m.window->SetText(Control::IntervalLine, kIntervalAtStart);
    m.window->SetText(Control::FixedCountFrame, " 定確度計測 ave.=    -   μSv/h ");
}

void OnStopClicked(Meter& m, MeasurementController& c) {
    MeasurementState& st = m.state;
    WindowOps& w = *m.window;
    w.SetEnabled(Control::StartButton, true);
    w.SetText(Control::LogLabel, "Saved :");
    w.StopTimer(kBlinkTimerId);
    // The blink may have left the label disabled, so it is enabled once the timer is stopped.
    w.SetEnabled(Control::LogLabel, true);
    // This and wasMeasuring are taken before `measuring` goes off; read later, both would be
    // false.
    const bool showLog = m.settings.openLogAfterStop == 1 && st.measuring;
    const bool wasMeasuring = st.measuring;
    st.measuring = false;
    WriteSummary(m, "Stop");
    // Looked at after the summary, so a record lost while writing it counts too, and before Close,
    // while the log is still open.
    const bool hadFile = m.log && m.log->IsOpen();
    const bool lost = hadFile && m.log->LostRecords();
    if (hadFile) m.log->Close();
    // A log that lost records, or was never created, is not reported as saved.
    if (wasMeasuring && (!hadFile || lost)) w.SetText(Control::LogLabel, "Not saved :");
    c.stopTime = m.clock->NowMs();
    w.SetEnabled(Control::ReStartButton, false);
    w.SetEnabled(Control::StopButton, false);
    w.SetEnabled(Control::StartButton, true);
    if (showLog) w.OpenWithShell(m.names.logFilePath);
}

// Does nothing when no measurement runs. Unlike OnStopClicked it sets no buttons or labels itself,
// keeps no stop time and does not open the log for viewing.
void SummariseOnClose(Meter& m) {
    if (!m.state.measuring) return;
    m.state.measuring = false;
    WriteSummary(m, "Stop");
    if (m.log && m.log->IsOpen()) m.log->Close();
}

void OnPulseShapeClicked(Meter& m, Control radio) {
    m.settings.pulseShape = radio == Control::ToneRadio ? PulseShape::Tone : PulseShape::Pulse;
}

// A value of 0 or less, such as -5, becomes 1, because the dose is counts per minute divided by
// this factor. The edit box is not rewritten, so its text can differ from the factor in use.
void OnFactorEdited(Meter& m) {
    const int32_t v = ReadDecimalPrefix(m.window->Text(Control::FactorEdit, 9));
    m.settings.conversionFactor = v <= 0 ? 1 : v;
}

void OnTargetCountChanged(Meter& m) {
    m.settings.fixedCountTarget = TargetForIndex(m.window->Selection(Control::TargetCountCombo));
}

// Blinks the log label by disabling and enabling it. Start sets blinkOn to true, so the first tick
// disables the label and the second enables it again.
void OnBlinkTimer(Meter& m, MeasurementController& c) {
    c.blinkOn = !c.blinkOn;
    m.window->SetEnabled(Control::LogLabel, c.blinkOn);
}

}  // namespace vx
