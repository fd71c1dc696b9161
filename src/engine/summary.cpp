#include "engine/summary.h"

#include "engine/run_measurement.h"

namespace vx {

namespace {

void ComputeMinutes(const MeasurementState& st, double factor, SummaryWritten& e) {
    e.partialMinutes = st.minuteIndex;
    e.minuteBlockStart = st.minuteBlockStart;
    if (st.minuteIndex > 0) {
        int64_t sum = 0;
        for (int32_t i = 0; i < st.minuteIndex; ++i) {
            e.minuteCounts[static_cast<size_t>(i)] = st.minuteCounts[static_cast<size_t>(i)];
            sum += st.minuteCounts[static_cast<size_t>(i)];
        }
        e.partialMinuteCpm = static_cast<double>(sum) / st.minuteIndex;
        e.partialMinuteDose = static_cast<double>(sum) / (factor * st.minuteIndex);
    }
    e.minutesTotal = st.minutesTotal;
    e.minuteCountSum = st.minuteCountSum;
    if (st.minutesTotal > 0)
        e.totalMinuteDose = static_cast<double>(st.minuteCountSum) / (factor * st.minutesTotal);
}

void ComputeRuns(const MeasurementState& st, const RunSettings& s, SummaryWritten& e) {
    const double factor = s.conversionFactor;
    e.partialRuns = st.runIndex;
    e.runBlockStart = st.runBlockStart;
    // A run that ended unrecorded left a duration of an earlier block at its place, so such a
    // block is reported as its block close would report it: without values. A short run still
    // in progress has ended nothing yet; the runs before it are whole.
    e.partialRunsReported = st.runIndex > 0 && !st.unrecordedRunInBlock;
    if (e.partialRunsReported) {
        double sum = 0.0;
        for (int32_t i = 0; i < st.runIndex; ++i) {
            e.runSeconds[static_cast<size_t>(i)] = st.runDurations[static_cast<size_t>(i)];
            sum += st.runDurations[static_cast<size_t>(i)];
        }
        e.partialRunCpm = s.fixedCountTarget / (sum / st.runIndex) * 60.0;
        e.partialRunDose = e.partialRunCpm / factor;
    }
    e.runsTotal = st.runsTotal;
    e.runSecondsSum = st.runSecondsSum;
    if (st.runsTotal > 0)
        e.totalRunDose =
            RunDose(s.fixedCountTarget, st.runSecondsSum / st.runsTotal, s.conversionFactor);
}

}  // namespace

void WriteSummary(MeterCore& m, SummaryKind kind, bool measuring) {
    MeasurementState& st = m.state;
    SummaryWritten e;
    e.kind = kind;
    e.measuring = measuring;
    e.target = m.settings.fixedCountTarget;
    e.conversionFactor = m.settings.conversionFactor;
    ComputeMinutes(st, m.settings.conversionFactor, e);
    ComputeRuns(st, m.settings, e);

    st.minuteIndex = 0;
    st.runIndex = 0;
    st.unrecordedRunInBlock = false;
    e.time = m.clock->Now();
    e.clockMs = m.clock->NowMs();
    // Unsigned milliseconds, so a measurement across the clock's wrap keeps its true length.
    e.totalSeconds = ElapsedMs(e.clockMs, st.measurementStartTime) / 1000;
    e.totalCount = st.totalCount;
    st.totalCount = 0;

    st.lastPulseTime = e.clockMs;
    st.runStartTime = e.clockMs;
    st.measurementStartTime = e.clockMs;
    st.minuteBlockStart = e.time;
    st.runBlockStart = e.time;
    m.events.Publish(e);
}

}  // namespace vx
