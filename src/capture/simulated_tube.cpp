#include "capture/simulated_tube.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace vx {
namespace {

// The click as a fraction of its height, frame by frame: a sharp rise and a decay.
constexpr double kPulseShape[] = {1.0, 0.62, 0.38, 0.23, 0.14, 0.08, 0.05, 0.03};
constexpr int32_t kPulseFrames = static_cast<int32_t>(std::size(kPulseShape));

// A click is followed by at least its own length and then an exponential wait, whose mean makes
// the chosen rate the mean rate.
double MeanWaitFrames(double cpm) {
    return std::max(60.0 * kSampleRate / cpm - kPulseFrames, 0.5);
}

}  // namespace

SimulatedTube::SimulatedTube(const TubeSettings& settings)
    : settings_(settings),
      random_(settings.seed),
      gap_(settings.cpm > 0.0 ? 1.0 / MeanWaitFrames(settings.cpm) : 1.0),
      noise_(-settings.noiseLevel, settings.noiseLevel) {
    nextPulseFrame_ = settings_.cpm > 0.0 ? gap_(random_) : INFINITY;
}

void SimulatedTube::MakeFrames(size_t count) {
    const size_t start = pending_.size();
    pending_.resize(start + count * kBlockAlign);
    uint8_t* out = pending_.data() + start;
    for (size_t i = 0; i < count; ++i, ++framesMade_) {
        const auto frame = static_cast<double>(framesMade_);
        if (pulsePhase_ < 0 && frame >= std::floor(nextPulseFrame_)) {
            pulsePhase_ = 0;
            ++pulses_;
            nextPulseFrame_ = frame + kPulseFrames + gap_(random_);
        }
        double pulse = 0.0;
        if (pulsePhase_ >= 0) {
            pulse = kPulseShape[pulsePhase_] * settings_.pulseHeight;
            if (++pulsePhase_ == kPulseFrames) pulsePhase_ = -1;
        }
        for (int ch = 0; ch < kChannelCount; ++ch) {
            const double v = std::clamp(pulse + noise_(random_), -32768.0, 32767.0);
            WriteSample(out + i * kBlockAlign + ch * 2, static_cast<int16_t>(std::lround(v)));
        }
    }
}

void SimulatedTube::NextBlock(CaptureBlock& block) {
    if (pendingStart_ > 0) {
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(pendingStart_));
        pendingStart_ = 0;
    }
    if (pending_.size() < kBlockBytes) {
        // 4410 bytes is 1102.5 frames: make whole frames and keep the half for the next block.
        MakeFrames((kBlockBytes - pending_.size() + kBlockAlign - 1) / kBlockAlign);
    }
    std::memcpy(block.bytes.data(), pending_.data(), kBlockBytes);
    block.byteCount = kBlockBytes;
    pendingStart_ = kBlockBytes;
}

}  // namespace vx
