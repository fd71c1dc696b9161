/*
 * Times how long a fixed number of pulses takes and derives count and dose rates from it.
 * CountRunPulse counts pulses and hands a finished run to CloseRun, which stores its duration
 * through RecordRun unless the block is marked scaleOver, and after the tenth run calls
 * CloseRunBlock. A run that reaches its target too soon sets that mark, which holds until the
 * block closes.
 */
#include "engine/run_measurement.h"

namespace vx {

namespace {

void RecordRun(MeterCore& m, double seconds, RunEnded& e) {
    MeasurementState& st = m.state;
    const RunSettings& s = m.settings;
    st.runSecondsSum += seconds;
    st.runsTotal += 1;
    st.runDurations[static_cast<size_t>(st.runIndex)] = seconds;
    e.recorded = true;
    e.runsTotal = st.runsTotal;
    e.averageDose =
        RunDose(s.fixedCountTarget, st.runSecondsSum / st.runsTotal, s.conversionFactor);
}

void CloseRunBlock(MeterCore& m) {
    MeasurementState& st = m.state;
    const RunSettings& s = m.settings;
    RunBlockClosed e;
    e.recorded = !st.scaleOver;
    e.start = st.runBlockStart;
    e.target = s.fixedCountTarget;
    e.conversionFactor = s.conversionFactor;
    e.time = m.clock->Now();
    e.clockMs = m.clock->NowMs();
    // Only a recorded block has ten durations of its own to average.
    if (e.recorded) {
        double sum = 0.0;
        for (double d : st.runDurations) sum += d;
        e.seconds = st.runDurations;
        e.averageSeconds = sum * 0.1;
        e.dose = RunDose(s.fixedCountTarget, e.averageSeconds, s.conversionFactor);
        e.cpm = s.fixedCountTarget / e.averageSeconds * 60.0;
        st.runBlockStart = e.time;
    }
    st.runIndex = 0;
    st.scaleOver = false;
    st.unrecordedRunInBlock = false;
    e.number = ++st.runBlocksClosed;
    m.events.Publish(e);
}

}  // namespace

double RunDose(int32_t target, double meanSeconds, int32_t conversionFactor) {
    // A target of 100 in a mean of 30 s is 200 counts a minute; a factor of 200 makes that 1.0.
    return target / meanSeconds * 60.0 / conversionFactor;
}

void CountRunPulse(MeterCore& m) {
    MeasurementState& st = m.state;
    st.runCount += 1;
    // The count is not held at the target: a target of 5 reached at 150 ms sets scaleOver, and a
    // sixth pulse at 230 ms closes the run, unrecorded.
    if (st.runCount < m.settings.fixedCountTarget) return;
    const uint32_t elapsed = ElapsedMs(m.clock->NowMs(), st.runStartTime);
    if (elapsed > kShortestRunMs)
        CloseRun(m, elapsed);
    else
        st.scaleOver = true;  // the run goes on until a pulse comes after 200 ms
}

void CloseRun(MeterCore& m, uint32_t elapsedMs) {
    MeasurementState& st = m.state;
    const RunSettings& s = m.settings;
    RunEnded e;
    e.seconds = elapsedMs * 0.001;
    e.target = s.fixedCountTarget;
    e.conversionFactor = s.conversionFactor;
    e.cpm = s.fixedCountTarget / e.seconds * 60.0;
    e.dose = e.cpm / s.conversionFactor;
    e.runsTotal = st.runsTotal;
    if (!st.scaleOver)
        RecordRun(m, e.seconds, e);
    else
        st.unrecordedRunInBlock = true;
    // Moves on for an unrecorded run too, whose slot keeps its old duration.
    st.runIndex += 1;
    e.indexInBlock = st.runIndex;
    e.time = m.clock->Now();
    e.clockMs = m.clock->NowMs();
    const bool blockDone = st.runIndex >= kRunsPerBlock;
    // The tenth run keeps its count and start time until RunEnded and RunBlockClosed are both
    // published.
    if (!blockDone) {
        st.runCount = 0;
        st.runStartTime = m.clock->NowMs();
    }
    m.events.Publish(e);
    if (!blockDone) return;
    CloseRunBlock(m);
    st.runCount = 0;
    st.runStartTime = m.clock->NowMs();
}

}  // namespace vx
