/*
 * Finds the pulses of the left and right channel separately in each scanned block and counts their
 * matches twice: as they are, and with the right pulses shifted by a fixed delay. The results go
 * into totals for the minute, since the start and for the lifetime, and then to the listeners.
 * Dead time, open matches and waiting delayed pulses carry over between adjoining blocks, so
 * blocks must arrive in stream order; a gap clears them but not the totals.
 */
#include "engine/coincidence_counter.h"

#include "engine/pulse_detector.h"

namespace vx {

// Fractions of a frame are dropped: 1 ms is 11.025 frames at 11025 Hz and becomes 11.
int32_t DelayFrames(const CoincidenceSettings& s) {
    return TruncToInt(s.delayMs / kMsPerSample);
}

CoincidenceCounter::CoincidenceCounter(const MeterCore& meter, const CoincidenceSettings& s)
    : meter_(meter), settings_(s), delayFrames_(DelayFrames(s)) {
    prompt_.window = s.windowFrames;
    delayed_.window = s.windowFrames;
    // A block's worth is the most a block brings: no allocation on the counting path.
    for (auto* v : {&leftPulses_, &rightPulses_, &delayedInBlock_}) v->reserve(kBlockBytes / 4 + 1);
}

// Without a threshold of its own the channel follows the meter's, read anew for each block, so a
// change there acts from the next block on.
int32_t CoincidenceCounter::LeftThreshold() const {
    return settings_.leftThreshold.value_or(meter_.settings.triggerThreshold);
}

int32_t CoincidenceCounter::RightThreshold() const {
    return settings_.rightThreshold.value_or(meter_.settings.triggerThreshold);
}

// All of this state refers to frame numbers or dead time of the preceding block and would produce
// false matches or skipped samples after a gap.
void CoincidenceCounter::StartStream() {
    left_ = {};
    right_ = {};
    ClearMatch(prompt_);
    ClearMatch(delayed_);
    delayedRight_.Clear();
}

ChannelCounts CoincidenceCounter::ScanBlock(const StreamFrames& f, int32_t deadFrames) {
    leftPulses_.clear();
    rightPulses_.clear();
    // The tail's frames follow the direct ones in the stream, so their numbering goes on from
    // there.
    const int64_t tailFrame = f.firstFrame + f.directFrames;
    const int32_t leftLevel = LeftThreshold();
    const int32_t rightLevel = RightThreshold();
    for (const Tube tube : {Tube::Left, Tube::Right}) {
        const bool isLeft = tube == Tube::Left;
        const int32_t level = isLeft ? leftLevel : rightLevel;
        ChannelDetector& d = isLeft ? left_ : right_;
        std::vector<int64_t>& pulses = isLeft ? leftPulses_ : rightPulses_;
        // Direct frames go before the tail through the same detector: dead time left at the seam
        // covers the tail's first frames, and the pulse list stays in ascending order.
        DetectChannel(f.direct, f.directFrames, tube, f.firstFrame, level, deadFrames, d, pulses);
        DetectChannel(f.tail.data(), f.tailFrames, tube, tailFrame, level, deadFrames, d, pulses);
    }

    ChannelCounts c;
    c.frames = f.Frames();
    c.left = static_cast<int64_t>(leftPulses_.size());
    c.right = static_cast<int64_t>(rightPulses_.size());
    c.coincidences = MatchPulses(prompt_, leftPulses_, rightPulses_);

    // The delayed right pulses that fall in this block meet this block's left ones.
    for (int64_t r : rightPulses_) delayedRight_.Push(r + delayFrames_);
    const int64_t lastFrame = f.firstFrame + f.Frames() - 1;
    delayedInBlock_.clear();
    // Pulses are queued in ascending order with one constant delay, so the loop can stop at the
    // first that lies beyond the block. With frames 1000 .. 1099 and a delay of 11, a right pulse
    // at 1095 becomes 1106 and waits for a later block.
    while (!delayedRight_.Empty() && delayedRight_.Front() <= lastFrame) {
        delayedInBlock_.push_back(delayedRight_.Front());
        delayedRight_.Pop();
    }
    c.delayed = MatchPulses(delayed_, leftPulses_, delayedInBlock_);
    return c;
}

void CoincidenceCounter::OnBlockScanned(const BlockScanned& e) {
    // The scanned block went in one block ago, with the conditioning of that time; its
    // trailing half frame was not conditioned and is conditioned here the same way.
    const Conditioning scanned = newestKnown_ ? newest_ : ConditioningOf(meter_.settings);
    // Stored only after `scanned` has taken the old value, since this one belongs to the block
    // that the next call will scan. On the first call there is no older value and the current
    // settings serve.
    newest_ = ConditioningOf(meter_.settings);
    newestKnown_ = true;

    const StreamFrames frames = ScannedStreamFrames(meter_.history, e.byteCount, scanned);
    ChannelsScanned out;
    if (frames.Frames() > 0) {
        // Must come before the scan, so that a block which does not start where the last one ended
        // is scanned with fresh state.
        if (frames.firstFrame != nextFrame_) StartStream();
        nextFrame_ = frames.firstFrame + frames.Frames();
        out.block = ScanBlock(frames, ComputeSpans(meter_.settings, e.byteCount).deadFrames);
    }
    // The totals grow whether or not a measurement is running; a start clears the first two. A
    // block without frames adds nothing but is still reported.
    minute_ += out.block;
    sinceStart_ += out.block;
    lifetime_ += out.block;
    out.measuring = e.measuring;
    out.minute = minute_;
    out.sinceStart = sinceStart_;
    out.lifetime = lifetime_;
    out.windowFrames = settings_.windowFrames;
    // With no frames ScanBlock did not run, and the vectors still hold the pulses of an earlier
    // block.
    if (frames.Frames() > 0) {
        out.leftPulses = leftPulses_;
        out.rightPulses = rightPulses_;
    }
    listeners.Each([&](CoincidenceListener& l) { l.OnChannelsScanned(out); });
}

// Only the counts are cleared. The detectors and the delayed queue stay, because the stream runs
// on across a start.
void CoincidenceCounter::OnMeasurementStarted(const MeasurementStarted& e) {
    minute_ = {};
    sinceStart_ = {};
    CoincidenceStarted out;
    out.time = e.time;
    out.logFolder = e.logFolder;
    out.logBaseName = e.logBaseName;
    out.windowFrames = settings_.windowFrames;
    out.delayFrames = delayFrames_;
    out.leftThreshold = LeftThreshold();
    out.rightThreshold = RightThreshold();
    out.deadFrames = e.deadFrames;
    listeners.Each([&](CoincidenceListener& l) { l.OnCoincidenceStarted(out); });
}

void CoincidenceCounter::OnMinuteClosed(const MinuteClosed& e) {
    CoincidenceMinute out;
    out.number = e.number;
    out.counts = minute_;
    out.sinceStart = sinceStart_;
    out.windowFrames = settings_.windowFrames;
    out.delayFrames = delayFrames_;
    out.time = e.time;
    out.clockMs = e.clockMs;
    // Cleared after the copy into `out`, so the blocks that follow count towards the next minute.
    minute_ = {};
    listeners.Each([&](CoincidenceListener& l) { l.OnCoincidenceMinute(out); });
}

void CoincidenceCounter::OnSummaryWritten(const SummaryWritten& e) {
    // ReStart: the counts start over in the same measurement, as the meter's do.
    if (e.kind != SummaryKind::Break) return;
    minute_ = {};
    sinceStart_ = {};
}

// Clears nothing: the totals stay until the next start, though further scanned blocks still add to
// them.
void CoincidenceCounter::OnMeasurementStopped(const MeasurementStopped& e) {
    listeners.Each([&](CoincidenceListener& l) { l.OnCoincidenceStopped(e); });
}

}  // namespace vx
