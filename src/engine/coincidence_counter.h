#pragma once

#include <vector>

#include "engine/channel_detector.h"
#include "engine/coincidence_events.h"
#include "engine/coincidence_matcher.h"
#include "engine/meter.h"
#include "engine/stream_frames.h"

namespace vx {

// Two tubes on one sound input: each channel counted on its own beside the meter's detection,
// which it leaves as it is, and the pulses of both paired into coincidences, with the chance
// ones measured by delaying the right tube. A listener of the meter: it reads the block the
// detector has just scanned, from the same history, and closes its minutes with the meter's.
// What it finds goes to its own listeners.
class CoincidenceCounter final : public MeasurementListener {
  public:
    CoincidenceCounter(const MeterCore& meter, const CoincidenceSettings& settings);

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnBlockScanned(const BlockScanned& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnSummaryWritten(const SummaryWritten& e) override;
    void OnMeasurementStopped(const MeasurementStopped& e) override;

    const CoincidenceSettings& settings() const { return settings_; }
    int32_t LeftThreshold() const;
    int32_t RightThreshold() const;
    const ChannelCounts& minute() const { return minute_; }
    const ChannelCounts& sinceStart() const { return sinceStart_; }
    const ChannelCounts& lifetime() const { return lifetime_; }

    CoincidenceBus listeners;

  private:
    // A new stream (a new device, or a pass that joins late): nothing carries over.
    void StartStream();
    ChannelCounts ScanBlock(const StreamFrames& frames, int32_t deadFrames);

    const MeterCore& meter_;
    CoincidenceSettings settings_;
    int32_t delayFrames_ = 0;
    ChannelDetector left_, right_;
    CoincidenceMatch prompt_, delayed_;
    PulseQueue delayedRight_;  // right pulses at their delayed frame, not yet fed
    std::vector<int64_t> leftPulses_, rightPulses_, delayedInBlock_;
    int64_t nextFrame_ = -1;  // the stream frame the next block should begin with
    Conditioning newest_;     // how the newest block was conditioned
    bool newestKnown_ = false;
    ChannelCounts minute_, sinceStart_, lifetime_;
};

}  // namespace vx
