/*
 * Moves the state in MeterCore through the start, restart and end of a measurement and accounts
 * for missing sound. Starting hands its event back unpublished, while ending and sound gaps
 * publish theirs on the meter's bus. The `measuring` flag ties them together: it decides whether a
 * gap is charged to the open minute, and ending reports its earlier value.
 */
#include "engine/measurement.h"

#include "engine/pulse_detector.h"
#include "engine/summary.h"

namespace vx {

namespace {

// Clears the open minute and run, the places in their blocks and the averages. totalCount and the
// closed-block numbers stay, so a restart goes on numbering; BeginMeasurement zeroes those itself.
void ResetCounters(MeasurementState& st) {
    st.blocksThisMinute = 0;
    st.gapMsThisMinute = 0;
    st.minuteCount = 0;
    st.runCount = 0;
    st.minuteIndex = 0;
    st.runIndex = 0;
    st.minuteCountSum = 0;
    st.minutesTotal = 0;
    st.runSecondsSum = 0.0;
    st.runsTotal = 0;
    st.scaleOver = false;
    st.unrecordedRunInBlock = false;
}

}  // namespace

MeasurementStarted BeginMeasurement(MeterCore& m) {
    MeasurementState& st = m.state;
    st.measuring = true;
    ResetCounters(st);
    st.totalCount = 0;
    st.minuteBlocksClosed = 0;
    st.runBlocksClosed = 0;

    MeasurementStarted e;
    // The title's date and the log's name come from this reading; each block start from its own.
    e.time = m.clock->Now();
    st.minuteBlockStart = m.clock->Now();
    st.runBlockStart = m.clock->Now();
    e.minuteBlockStart = st.minuteBlockStart;
    e.runBlockStart = st.runBlockStart;

    const uint32_t now = m.clock->NowMs();
    st.lastPulseTime = now;
    st.runStartTime = now;
    st.measurementStartTime = now;
    e.clockMs = now;
    e.settings = m.settings;
    e.deadFrames = ComputeSpans(m.settings, kBlockBytes).deadFrames;
    return e;
}

void RestartCounters(MeterCore& m) {
    ResetCounters(m.state);
    m.state.pulseInterval = 0.0;
    m.state.measuring = true;
}

bool EndMeasurement(MeterCore& m) {
    const bool was = m.state.measuring;
    // Off before the summary, which therefore gets the earlier value as an argument.
    m.state.measuring = false;
    WriteSummary(m, SummaryKind::Stop, was);
    MeasurementStopped e;
    e.wasMeasuring = was;
    e.time = m.clock->Now();
    e.clockMs = m.clock->NowMs();
    e.reason = m.state.stopReason;
    m.state.stopReason = StopReason::Asked;
    m.events.Publish(e);
    return was;
}

void NoteSoundGap(MeterCore& meter, uint32_t gapMs, GapCause cause) {
    SoundGap e;
    e.seconds = static_cast<double>(gapMs) / 1000.0;
    e.cause = cause;
    e.measuring = meter.state.measuring;
    if (e.measuring) meter.state.gapMsThisMinute += gapMs;
    // Without a clock the event keeps its default time and clockMs 0, and is still published.
    if (meter.clock) {
        e.time = meter.clock->Now();
        e.clockMs = meter.clock->NowMs();
    }
    meter.events.Publish(e);
}

}  // namespace vx
