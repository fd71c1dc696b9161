#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/capture_format.h"

namespace vx {

inline constexpr double kDefaultSimulatorCpm = 30.0;

struct TubeSettings {
    double cpm = kDefaultSimulatorCpm;
    uint64_t seed = 1;
    int16_t pulseHeight = 24000;  // first sample of a click, well above any usual threshold
    int16_t noiseLevel = 40;      // peak of the background noise
};

// A Geiger-Mueller tube on the sound input: Poisson clicks of a chosen rate, each a short
// positive pulse with a decay on both channels, over a little noise. The same seed gives the
// same stream.
class SimulatedTube {
  public:
    explicit SimulatedTube(const TubeSettings& settings);

    // The next kBlockBytes bytes of the stream.
    void NextBlock(CaptureBlock& block);

    int64_t PulsesEmitted() const { return pulses_; }
    int64_t FramesGenerated() const { return framesMade_; }
    const TubeSettings& Settings() const { return settings_; }

  private:
    static constexpr int32_t kPulseFrames = 8;

    uint64_t NextRandom();
    // Frames from one click's start to the next one's: at least the click, then an exponential
    // wait.
    double NextGap();
    void MakeFrames(size_t count);

    TubeSettings settings_;
    uint64_t random_;
    double meanWaitFrames_ = 0.0;
    uint32_t noiseSpan_ = 1;  // noise values from -noiseLevel to +noiseLevel
    std::array<int32_t, kPulseFrames> pulseLevels_{};
    double nextPulseFrame_ = 0.0;  // absolute frame of the next click
    int64_t nextPulseStart_ = 0;   // its first whole frame
    int32_t pulsePhase_ = -1;      // frames into the current click, -1 when none
    int64_t framesMade_ = 0;
    int64_t pulses_ = 0;
    std::vector<uint8_t> pending_;  // made bytes not yet handed out
    size_t pendingStart_ = 0;
};

}  // namespace vx
