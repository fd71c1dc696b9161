/*
 * Turns the counts gathered by the pulse scan into one-minute and five-minute results. CloseMinute
 * makes two checks in order: a full minute goes to CloseOneMinute, which stores its count and
 * publishes MinuteClosed, and a fifth stored minute then goes to CloseFiveMinuteBlock, which
 * publishes MinuteBlockClosed. Both work on the shared MeasurementState and reset their part of it
 * for the next period.
 */
#include "engine/minute_measurement.h"

#include "engine/pulse_detector.h"

namespace vx {

namespace {

constexpr int32_t kMinutesPerBlock = 5;

void CloseOneMinute(MeterCore& m) {
    MeasurementState& st = m.state;
    const CounterSettings& s = m.settings;
    // At most 600 blocks of 1102 pulses: a minute's count fits 32 bits.
    const auto count = static_cast<int32_t>(st.minuteCount);
    MinuteClosed e;
    e.blocks = st.blocksThisMinute;
    st.minuteCountSum += count;
    st.minutesTotal += 1;
    st.minuteCounts[static_cast<size_t>(st.minuteIndex)] = count;
    st.minuteIndex += 1;
    st.minuteCount = 0;
    st.blocksThisMinute = 0;
    e.gapSeconds = static_cast<double>(st.gapMsThisMinute) / 1000.0;
    st.gapMsThisMinute = 0;

    e.number = st.minutesTotal;
    e.indexInBlock = st.minuteIndex;
    e.count = count;
    // Scales to a full minute's blocks. CloseMinute lets only 600 or more through, so the divisor
    // is never zero: 110 counts in 660 blocks give 100.
    e.cpm = count * (static_cast<double>(kBlocksPerMinute) / e.blocks);
    e.dose = static_cast<double>(count) / s.conversionFactor;
    e.conversionFactor = s.conversionFactor;
    e.deadFrames = ComputeSpans(s, kBlockBytes).deadFrames;
    e.time = m.clock->Now();
    e.clockMs = m.clock->NowMs();
    m.events.Publish(e);
}

void CloseFiveMinuteBlock(MeterCore& m) {
    MeasurementState& st = m.state;
    MinuteBlockClosed e;
    for (int32_t c : st.minuteCounts) e.sum += c;
    e.counts = st.minuteCounts;
    const auto sum = static_cast<double>(e.sum);
    e.dose = sum / (static_cast<double>(m.settings.conversionFactor) * kMinutesPerBlock);
    e.cpm = sum / kMinutesPerBlock;
    e.conversionFactor = m.settings.conversionFactor;
    e.start = st.minuteBlockStart;
    e.time = m.clock->Now();
    e.clockMs = m.clock->NowMs();
    st.minuteBlockStart = e.time;
    st.minuteIndex = 0;
    e.number = ++st.minuteBlocksClosed;
    m.events.Publish(e);
}

}  // namespace

void CloseMinute(MeterCore& m) {
    if (m.state.blocksThisMinute >= kBlocksPerMinute) CloseOneMinute(m);
    // Must follow the minute check: resetting the index in the same call keeps the next minute's
    // write inside the five slots.
    if (m.state.minuteIndex >= kMinutesPerBlock) CloseFiveMinuteBlock(m);
}

}  // namespace vx
