#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/capture_format.h"
#include "engine/clock.h"
#include "engine/measurement_events.h"

namespace vx {

// Two tubes on the two channels: how each is counted and how their coincidences are looked for.
struct CoincidenceSettings {
    int32_t windowFrames = 1;  // a left and a right pulse at most this many frames apart are one
    double delayMs = 50.0;     // the right tube delayed by this for the chance coincidences
    // A tube's own threshold; none: the meter's threshold in force.
    std::optional<int32_t> leftThreshold;
    std::optional<int32_t> rightThreshold;
};

// The delay in whole frames, truncated as the detector's spans are.
int32_t DelayFrames(const CoincidenceSettings& settings);

// Counts of one stretch of sound: a block, a minute, or since Start.
struct ChannelCounts {
    int64_t left = 0;
    int64_t right = 0;
    int64_t coincidences = 0;
    int64_t delayed = 0;  // coincidences with the right tube delayed: the chance ones, measured
    int64_t frames = 0;   // stereo frames looked at (11025 a second)

    ChannelCounts& operator+=(const ChannelCounts& o) {
        left += o.left;
        right += o.right;
        coincidences += o.coincidences;
        delayed += o.delayed;
        frames += o.frames;
        return *this;
    }
    bool operator==(const ChannelCounts&) const = default;
};

// A measurement began: where its files go and how the tubes are counted.
struct CoincidenceStarted {
    LocalTime time;
    std::string logFolder;    // as the log's, without a trailing "/"
    std::string logBaseName;  // "gc-<tag>-HHMMSS"
    int32_t windowFrames = 1;
    int32_t delayFrames = 0;
    int32_t leftThreshold = 0;  // in force at Start
    int32_t rightThreshold = 0;
    int32_t deadFrames = 0;
};

// The end of every block the per-channel pass looked at, measuring or not.
struct ChannelsScanned {
    bool measuring = false;
    ChannelCounts block;
    ChannelCounts minute;      // the open minute so far
    ChannelCounts sinceStart;  // since Start or ReStart, the open minute included
    ChannelCounts lifetime;    // since the pass began: for counters that only grow
    int32_t windowFrames = 1;
    // The block's pulses as stream frames, valid during the call.
    std::span<const int64_t> leftPulses;
    std::span<const int64_t> rightPulses;
};

// The meter's minute closed: the same sound, counted per tube.
struct CoincidenceMinute {
    int32_t number = 0;  // the meter's minute number
    ChannelCounts counts;
    ChannelCounts sinceStart;  // this minute included
    int32_t windowFrames = 1;
    int32_t delayFrames = 0;
    LocalTime time;
    uint32_t clockMs = 0;
};

class CoincidenceListener {
  public:
    virtual ~CoincidenceListener() = default;
    virtual void OnCoincidenceStarted(const CoincidenceStarted&) {}
    virtual void OnChannelsScanned(const ChannelsScanned&) {}
    virtual void OnCoincidenceMinute(const CoincidenceMinute&) {}
    virtual void OnCoincidenceStopped(const MeasurementStopped&) {}
};

// The pass's own fan-out, in the order attached. Not owning.
class CoincidenceBus {
  public:
    void Attach(CoincidenceListener* listener) { listeners_.push_back(listener); }
    void Detach(CoincidenceListener* listener) { std::erase(listeners_, listener); }

    template <class Call>
    void Each(Call call) {
        for (CoincidenceListener* l : listeners_) call(*l);
    }

  private:
    std::vector<CoincidenceListener*> listeners_;
};

}  // namespace vx
