#pragma once

#include <cstdint>
#include <random>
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
    void MakeFrames(size_t count);

    TubeSettings settings_;
    std::mt19937_64 random_;
    std::exponential_distribution<double> gap_;
    std::uniform_int_distribution<int> noise_;
    double nextPulseFrame_ = 0.0;  // absolute frame of the next click
    int32_t pulsePhase_ = -1;      // frames into the current click, -1 when none
    int64_t framesMade_ = 0;
    int64_t pulses_ = 0;
    std::vector<uint8_t> pending_;  // made bytes not yet handed out
    size_t pendingStart_ = 0;
};

}  // namespace vx
