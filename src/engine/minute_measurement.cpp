#include "engine/minute_measurement.h"

#include <cstdio>
#include <string>

#include "display/trace_height.h"
#include "log/log_records.h"
#include "log/log_writer.h"
#include "log/time_text.h"

namespace vx {

namespace {

constexpr int32_t kMinutesPerBlock = 5;

void ShowPanel(Meter& m, Control control, const PanelText& text) {
    m.window->SetText(control, text.str());
}

void CloseOneMinute(Meter& m) {
    MeasurementState& st = m.state;
    const CounterSettings& s = m.settings;
    // At most 600 blocks of 1102 pulses: a minute's count fits 32 bits.
    const auto count = static_cast<int32_t>(st.minuteCount);
    st.minuteCountSum += count;
    st.minutesTotal += 1;
    st.minuteCounts[static_cast<size_t>(st.minuteIndex)] = count;
    const double dose = static_cast<double>(count) / s.conversionFactor;

    if (st.minuteIndex == 0) st.minuteListText.Clear();
    char line[128];
    std::snprintf(line, sizeof line, "%d      %d      %1.4f\n", st.minuteIndex + 1, count, dose);
    st.minuteListText.Append(line);
    ShowPanel(m, Control::MinuteListPanel, st.minuteListText);
    st.minuteIndex += 1;

    TrendPositions& g = m.graph;
    g.graphMinute += 1;
    if (g.graphMinute > kGraphMinutes) g.graphMinute = 0;
    PlotTracePoint(m.trend, Trace::Minute, s.plotMinuteTrace != 0,
                   MinuteTraceHeight(s.graphUnit, s.cpmFullScaleIndex, count,
                                     s.doseFullScaleIndex, dose),
                   g.graphMinute, g.minuteTraceLastX, g.minuteTraceLastHeight);

    st.minuteCount = 0;
    st.blocksThisMinute = 0;
}

// Returns the block's log record; the caller writes it once the state is settled.
std::string CloseFiveMinuteBlock(Meter& m) {
    MeasurementState& st = m.state;
    int32_t sum = 0;
    for (int32_t c : st.minuteCounts) sum += c;
    const double dose = sum / (static_cast<double>(m.settings.conversionFactor) * kMinutesPerBlock);
    const double cpm = sum / static_cast<double>(kMinutesPerBlock);

    char text[256];
    std::snprintf(text, sizeof text, "%s      %1.4f\r\n", st.minuteBlockStart.c_str(), dose);
    st.minuteHistoryText.Append(text);
    ShowPanel(m, Control::MinuteHistoryBox, st.minuteHistoryText);
    std::snprintf(text, sizeof text,
                  "------------------\n%dmin.av.= %1.1f [cpm]\n  %1.4f [μSv/hr]\n",
                  kMinutesPerBlock, cpm, dose);
    st.minuteListText.Append(text);
    ShowPanel(m, Control::MinuteListPanel, st.minuteListText);

    std::string record = MinuteBlockRecord(st.minuteBlockStart, st.minuteCounts, dose);
    st.minuteBlockStart = TimeText(m.clock->Now(), TimeForm::Time);
    st.minuteIndex = 0;
    return record;
}

}  // namespace

void CloseMinute(Meter& m) {
    if (m.state.blocksThisMinute >= kBlocksPerMinute) CloseOneMinute(m);
    if (m.state.minuteIndex < kMinutesPerBlock) return;
    const std::string record = CloseFiveMinuteBlock(m);
    // Written last: a message box about a failed write runs a nested loop that may count on.
    if (m.log) m.log->WriteLogRecord(record);
}

}  // namespace vx
