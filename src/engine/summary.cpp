#include "engine/summary.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/run_measurement.h"
#include "log/log_records.h"
#include "log/log_writer.h"
#include "log/time_text.h"

namespace vx {

namespace {

struct SummaryValues {
    double partialMinuteCpm = 0.0;
    double partialMinuteDose = 0.0;
    double totalMinuteDose = 0.0;
    double partialRunCpm = 0.0;
    double partialRunDose = 0.0;
    double totalRunDose = 0.0;
    // The open block of runs can be reported: it has ended runs and none of them was too short.
    bool partialRuns = false;
};

SummaryValues Compute(const MeasurementState& st, const CounterSettings& s) {
    SummaryValues v;
    const double factor = s.conversionFactor;
    if (st.minuteIndex > 0) {
        int32_t sum = 0;
        for (int32_t i = 0; i < st.minuteIndex; ++i) sum += st.minuteCounts[static_cast<size_t>(i)];
        v.partialMinuteCpm = static_cast<double>(sum) / st.minuteIndex;
        v.partialMinuteDose = sum / (factor * st.minuteIndex);
    }
    if (st.minutesTotal > 0)
        v.totalMinuteDose = static_cast<double>(st.minuteCountSum) / (factor * st.minutesTotal);
    // A spoiled block holds durations of an earlier block at the places of its unrecorded runs,
    // so it is reported as its block close would report it: without values.
    v.partialRuns = st.runIndex > 0 && !st.scaleOver;
    if (v.partialRuns) {
        double sum = 0.0;
        for (int32_t i = 0; i < st.runIndex; ++i) sum += st.runDurations[static_cast<size_t>(i)];
        v.partialRunCpm = s.fixedCountTarget / (sum / st.runIndex) * 60.0;
        v.partialRunDose = v.partialRunCpm / factor;
    }
    if (st.runsTotal > 0)
        v.totalRunDose =
            RunDose(s.fixedCountTarget, st.runSecondsSum / st.runsTotal, s.conversionFactor);
    return v;
}

void AppendAndShow(Meter& m, PanelText& text, Control control, const char* piece) {
    text.Append(piece);
    m.window->SetText(control, text.str());
}

std::string TimeNow(Meter& m) {
    return TimeText(m.clock->Now(), TimeForm::Time);
}

}  // namespace

void WriteSummary(Meter& m, std::string_view word) {
    MeasurementState& st = m.state;
    const SummaryValues v = Compute(st, m.settings);
    const std::string w(word);
    char text[512];
    std::string piece;

    if (st.minuteIndex > 0)
        std::snprintf(text, sizeof text,
                      "%s-------------\n  %d[min] av.= %1.1f [cpm]\n  %1.4f [μSv/hr]\n", w.c_str(),
                      st.minuteIndex, v.partialMinuteCpm, v.partialMinuteDose);
    else
        std::snprintf(text, sizeof text, "%s-------------\n", w.c_str());
    AppendAndShow(m, st.minuteListText, Control::MinuteListPanel, text);

    piece.clear();
    if (st.minuteIndex > 0) {
        std::snprintf(text, sizeof text, "%s      %1.4f\r\n", st.minuteBlockStart.c_str(),
                      v.partialMinuteDose);
        piece += text;
    }
    std::snprintf(
        text, sizeof text,
        "-----------------<%s>\r\ntotal ave.= %1.4fμSv/hr\r\n---------------------\r\n\r\n",
        w.c_str(), v.totalMinuteDose);
    piece += text;
    AppendAndShow(m, st.minuteHistoryText, Control::MinuteHistoryBox, piece.c_str());

    if (v.partialRuns)
        std::snprintf(text, sizeof text,
                      "%s------------------\n  %d[-] av.= %1.1f [cpm]\n  %1.4f [μSv/hr]\n",
                      w.c_str(), st.runIndex, v.partialRunCpm, v.partialRunDose);
    else
        std::snprintf(text, sizeof text, "%s------------------\n", w.c_str());
    AppendAndShow(m, st.runListText, Control::RunListPanel, text);

    piece.clear();
    if (v.partialRuns) {
        std::snprintf(text, sizeof text, "%s      %1.4f\r\n", st.runBlockStart.c_str(),
                      v.partialRunDose);
        piece += text;
    }
    std::snprintf(text, sizeof text,
                  "--------------<%s>\r\ntotal ave.= %1.4fμSv/hr\r\n---------------\r\n\r\n",
                  w.c_str(), v.totalRunDose);
    piece += text;
    AppendAndShow(m, st.runHistoryText, Control::RunHistoryBox, piece.c_str());

    // The records are gathered and written once the state is settled: a message box about a
    // failed write runs a nested loop that may count on.
    std::vector<std::string> records;
    if (st.minuteIndex > 0)
        records.push_back(PartialMinuteRecord(
            st.minuteBlockStart,
            std::span<const int32_t>(st.minuteCounts.data(), static_cast<size_t>(st.minuteIndex)),
            v.partialMinuteDose));
    if (v.partialRuns)
        records.push_back(PartialRunRecord(
            st.runBlockStart,
            std::span<const double>(st.runDurations.data(), static_cast<size_t>(st.runIndex)),
            v.partialRunDose));
    records.push_back(CpmAverageRecord(TimeNow(m), word, v.totalMinuteDose));
    records.push_back(FixedCountAverageRecord(TimeNow(m), word, v.totalRunDose));

    st.minuteIndex = 0;
    st.runIndex = 0;
    // Unsigned milliseconds, so a measurement across the clock's wrap keeps its true length.
    const uint32_t elapsedMs = ElapsedMs(m.clock->NowMs(), st.measurementStartTime);
    records.push_back(TotalsRecord(TimeNow(m), word, st.totalCount, elapsedMs / 1000));
    st.totalCount = 0;

    const uint32_t now = m.clock->NowMs();
    st.lastPulseTime = now;
    st.runStartTime = now;
    st.measurementStartTime = now;
    st.minuteBlockStart = TimeNow(m);
    st.runBlockStart = TimeNow(m);

    if (m.log)
        for (const std::string& r : records) m.log->WriteLogRecord(r);
}

}  // namespace vx
