/*
 * Finds pulses in the sample history and feeds them to the counters. A new block is conditioned
 * into the history first, which moves the block before it into the middle, and DetectPulses scans
 * that middle block, so detection runs one block behind capture. Each pulse updates the minute
 * count, the total and, while measuring, the fixed-count run; then BlockScanned is published and
 * the minute may be closed. The dead time countdown lives in MeasurementState, so it reaches
 * across blocks.
 */
#include "engine/pulse_detector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/minute_measurement.h"
#include "engine/run_measurement.h"

namespace vx {

namespace {

bool FrameAbove(const uint8_t* frame, int32_t threshold) {
    return ReadSample(frame) > threshold || ReadSample(frame + kBlockAlign / 2) > threshold;
}

// The first frame from `from` on, before `frames`, with either sample strictly above `threshold`;
// `frames` when there is none. Sixteen frames at a time are looked at without a branch, a pass
// the compiler vectorises: most blocks hold nothing near the threshold.
int32_t NextFrameAbove(const uint8_t* block, int32_t from, int32_t frames, int32_t threshold) {
    // No 16-bit sample can exceed 32767, and every one exceeds a threshold below -32768, so both
    // cases are answered without reading; what remains fits the int16_t cast.
    if (threshold >= std::numeric_limits<int16_t>::max()) return frames;
    if (threshold < std::numeric_limits<int16_t>::min()) return std::min(from, frames);
    const auto level = static_cast<int16_t>(threshold);
    constexpr int32_t kGroup = 16;
    int32_t i = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + kGroup <= frames; i += kGroup) {
            const uint8_t* p = block + i * kBlockAlign;
            int16_t high = std::numeric_limits<int16_t>::min();
            for (int32_t k = 0; k < kGroup * kChannelCount; ++k) {
                int16_t v;
                std::memcpy(&v, p + k * 2, 2);
                high = std::max(high, v);
            }
            // The group's maximum only tells that a hit is among these sixteen frames; the loop
            // below finds which, and also handles a remainder shorter than a group.
            if (high > level) break;
        }
    }
    for (; i < frames; ++i)
        if (FrameAbove(block + i * kBlockAlign, threshold)) return i;
    return frames;
}

}  // namespace

int32_t TruncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

DetectorSpans ComputeSpans(const DetectorSettings& s, int32_t byteCount) {
    DetectorSpans spans;
    spans.frames = byteCount / kBlockAlign;
    spans.deadFrames = TruncToInt(CurrentDeadTimeMs(s) / kMsPerSample);
    return spans;
}

void DetectPulses(MeterCore& m, int32_t threshold) {
    MeasurementState& st = m.state;
    const int32_t n = m.block.byteCount;
    const DetectorSpans spans = ComputeSpans(m.settings, n);
    if (m.scope) m.scope->Snapshot(m.history, n, n);

    const uint8_t* h = m.history.storage.data();
    int32_t pulsesInBlock = 0;
    BlockScanned scanned;
    for (int32_t i = 0; i < spans.frames; ++i) {
        // The dead time's frames are not looked at; the countdown carries into the next block.
        if (st.deadCountdown > 0) {
            const int32_t skipped = std::min(st.deadCountdown, spans.frames - i);
            st.deadCountdown -= skipped;
            // One less than skipped, as the loop's ++i adds the last: at frame 1090 of 1102 with
            // 50 to go, 12 are skipped, i becomes 1101 and 38 carry over.
            i += skipped - 1;
            continue;
        }
        i = NextFrameAbove(h + n, i, spans.frames, threshold);
        if (i == spans.frames) break;
        const int32_t o = n + i * kBlockAlign;

        const uint32_t now = m.clock->NowMs();
        st.pulseInterval = ElapsedMs(now, st.lastPulseTime) * 0.001;
        st.lastPulseTime = now;
        if (pulsesInBlock == 0) {
            if (m.scope) m.scope->Snapshot(m.history, o, n);
            scanned.firstPulseInterval = st.pulseInterval;
            scanned.firstPulseRunPosition = st.runCount + 1;
        }
        if (st.measuring) CountRunPulse(m);
        ++st.minuteCount;
        ++st.totalCount;
        ++pulsesInBlock;
        scanned.pulseFrames.push_back(i);
        // Counted from the frame after the pulse: with 3 dead frames and a pulse at 10, frames 11
        // to 13 are skipped and 14 is looked at next.
        st.deadCountdown = spans.deadFrames;
    }

    // Taken before CloseMinute can zero the minute's count and blocks; runCount already reflects a
    // run closed by this block's pulses.
    scanned.measuring = st.measuring;
    scanned.minuteCount = st.minuteCount;
    scanned.blocksThisMinute = st.blocksThisMinute;
    scanned.secondsThisMinute = st.blocksThisMinute / 10;
    scanned.totalCount = st.totalCount;
    scanned.pulsesInBlock = pulsesInBlock;
    scanned.anyPulse = pulsesInBlock > 0;
    scanned.pulseInterval = st.pulseInterval;
    scanned.runCount = st.runCount;
    scanned.byteCount = n;
    scanned.deadFrames = spans.deadFrames;
    scanned.clockMs = m.clock->NowMs();
    m.events.Publish(scanned);
    if (st.measuring) CloseMinute(m);
}

void ProcessCapturedBlock(MeterCore& m) {
    m.state.blocksThisMinute += 1;
    ConditionBlock(m.block, m.history, m.settings);
    DetectPulses(m, m.settings.triggerThreshold);
}

// Scans the last captured block by pushing one more block behind it, and leaves blocksThisMinute
// alone so that the extra block does not lengthen the minute.
void ProcessTrailingSilence(MeterCore& m) {
    ConditionBlock(m.block, m.history, m.settings);
    DetectPulses(m, m.settings.triggerThreshold);
}

}  // namespace vx
