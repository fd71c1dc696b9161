#include "engine/run_measurement.h"

#include <cstdio>
#include <string>

#include "display/trace_height.h"
#include "log/log_records.h"
#include "log/log_writer.h"
#include "log/time_text.h"

namespace vx {

namespace {

void ShowPanel(Meter& m, Control control, const PanelText& text) {
    m.window->SetText(control, text.str());
}

void RecordRun(Meter& m, double seconds, double cpm) {
    MeasurementState& st = m.state;
    const CounterSettings& s = m.settings;
    const double dose = cpm / s.conversionFactor;

    char text[256];
    std::snprintf(text, sizeof text, " %2.2f     ( %3.1f )    %3.4f\r\n", seconds, cpm, dose);
    st.runListText.Append(text);
    ShowPanel(m, Control::RunListPanel, st.runListText);

    TrendPositions& g = m.graph;
    PlotTracePoint(m.trend, Trace::FixedCount, s.plotFixedCountTrace != 0,
                   FixedTraceHeight(s.graphUnit, s.cpmFullScaleIndex, cpm, s.doseFullScaleIndex,
                                    dose),
                   g.graphMinute, g.fixedTraceLastX, g.fixedTraceLastHeight);

    st.runSecondsSum += seconds;
    st.runsTotal += 1;
    st.runDurations[static_cast<size_t>(st.runIndex)] = seconds;

    std::snprintf(text, sizeof text, " 定確度計測 ave.= %1.4fμSv/h ",
                  RunDose(s.fixedCountTarget, st.runSecondsSum / st.runsTotal, s.conversionFactor));
    m.window->SetText(Control::FixedCountFrame, text);
}

// Returns the block's log record, empty for a spoiled block.
std::string CloseRunBlock(Meter& m) {
    MeasurementState& st = m.state;
    const CounterSettings& s = m.settings;
    // Only a recorded block has ten durations of its own to average.
    double avg = 0.0;
    double dose = 0.0;
    if (!st.scaleOver) {
        double sum = 0.0;
        for (double d : st.runDurations) sum += d;
        avg = sum * 0.1;
        dose = RunDose(s.fixedCountTarget, avg, s.conversionFactor);
    }

    char text[512];
    st.runListText.Append("----------------------\r\n");
    if (!st.scaleOver) {
        std::snprintf(text, sizeof text,
                      " n = %d * 10 [times] \n  av.time = %1.3f [sec]\n  %1.4f [μSv/hr]\n",
                      s.fixedCountTarget, avg, dose);
    } else {
        std::snprintf(text, sizeof text,
                      "Scale over !! \r\nこのデータは記録されません。\r\n\r\n"
                      "設定カウント値(=%d)を大きくしてください。",
                      s.fixedCountTarget);
    }
    st.runListText.Append(text);
    ShowPanel(m, Control::RunListPanel, st.runListText);
    st.runListText.Clear();

    std::string record;
    if (!st.scaleOver) {
        std::snprintf(text, sizeof text, "%s      %1.4f\r\n", st.runBlockStart.c_str(), dose);
        st.runHistoryText.Append(text);
        ShowPanel(m, Control::RunHistoryBox, st.runHistoryText);
        record = RunBlockRecord(st.runBlockStart, st.runDurations, dose);
        st.runBlockStart = TimeText(m.clock->Now(), TimeForm::Time);
    }
    st.runIndex = 0;
    st.scaleOver = false;
    return record;
}

}  // namespace

double RunDose(int32_t target, double meanSeconds, int32_t conversionFactor) {
    return target / meanSeconds * 60.0 / conversionFactor;
}

void CountRunPulse(Meter& m) {
    MeasurementState& st = m.state;
    st.runCount += 1;
    if (st.runCount < m.settings.fixedCountTarget) return;
    const uint32_t elapsed = ElapsedMs(m.clock->NowMs(), st.runStartTime);
    if (elapsed > kShortestRunMs)
        CloseRun(m, elapsed);
    else
        st.scaleOver = true;  // the run goes on until a pulse comes after 200 ms
}

void CloseRun(Meter& m, uint32_t elapsedMs) {
    MeasurementState& st = m.state;
    const double seconds = elapsedMs * 0.001;
    const double cpm = m.settings.fixedCountTarget / seconds * 60.0;

    if (st.runIndex == 0) st.runListText.Clear();
    if (!st.scaleOver) RecordRun(m, seconds, cpm);
    st.runIndex += 1;

    std::string record;
    if (st.runIndex >= kRunsPerBlock) record = CloseRunBlock(m);
    st.runCount = 0;
    st.runStartTime = m.clock->NowMs();
    // Written last: a message box about a failed write runs a nested loop that may count on.
    if (m.log && !record.empty()) m.log->WriteLogRecord(record);
}

}  // namespace vx
