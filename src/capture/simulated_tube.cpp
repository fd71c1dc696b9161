#include "capture/simulated_tube.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace vx {
namespace {

// The click as a fraction of its height, frame by frame: a sharp rise and a decay.
constexpr double kPulseShape[] = {1.0, 0.62, 0.38, 0.23, 0.14, 0.08, 0.05, 0.03};

// A click is followed by at least its own length and then an exponential wait, whose mean makes
// the chosen rate the mean rate.
double MeanWaitFrames(double cpm, int32_t pulseFrames) {
    return std::max(60.0 * kSampleRate / cpm - pulseFrames, 0.5);
}

// A uniform value in [0, span) from 32 random bits, without a division.
int32_t Below(uint32_t bits, uint32_t span) {
    return static_cast<int32_t>((static_cast<uint64_t>(bits) * span) >> 32);
}

}  // namespace

SimulatedTube::SimulatedTube(const TubeSettings& settings)
    : settings_(settings),
      random_(settings.seed),
      meanWaitFrames_(settings.cpm > 0.0 ? MeanWaitFrames(settings.cpm, kPulseFrames) : 0.0),
      noiseSpan_(static_cast<uint32_t>(2 * std::max<int32_t>(settings.noiseLevel, 0) + 1)) {
    static_assert(std::size(kPulseShape) == kPulseFrames);
    for (int32_t p = 0; p < kPulseFrames; ++p)
        pulseLevels_[static_cast<size_t>(p)] =
            static_cast<int32_t>(std::lround(kPulseShape[p] * settings_.pulseHeight));
    nextPulseFrame_ =
        settings_.cpm > 0.0 ? NextGap() - kPulseFrames : std::numeric_limits<double>::infinity();
    nextPulseStart_ = std::isfinite(nextPulseFrame_)
                          ? static_cast<int64_t>(std::floor(nextPulseFrame_))
                          : std::numeric_limits<int64_t>::max();
}

uint64_t SimulatedTube::NextRandom() {
    // SplitMix64: two multiplications a frame instead of a Mersenne Twister draw per sample.
    uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double SimulatedTube::NextGap() {
    // 53 random bits as a uniform value in [0, 1): the wait's logarithm stays finite.
    const double u = static_cast<double>(NextRandom() >> 11) * 0x1.0p-53;
    return kPulseFrames - std::log1p(-u) * meanWaitFrames_;
}

void SimulatedTube::MakeFrames(size_t count) {
    const size_t start = pending_.size();
    pending_.resize(start + count * kBlockAlign);
    uint8_t* out = pending_.data() + start;
    const int32_t level = settings_.noiseLevel;
    for (size_t i = 0; i < count; ++i, ++framesMade_) {
        if (pulsePhase_ < 0 && framesMade_ >= nextPulseStart_) {
            pulsePhase_ = 0;
            ++pulses_;
            nextPulseFrame_ = static_cast<double>(framesMade_) + NextGap();
            nextPulseStart_ = static_cast<int64_t>(std::floor(nextPulseFrame_));
        }
        int32_t pulse = 0;
        if (pulsePhase_ >= 0) {
            pulse = pulseLevels_[static_cast<size_t>(pulsePhase_)];
            if (++pulsePhase_ == kPulseFrames) pulsePhase_ = -1;
        }
        // One draw gives both channels their own noise.
        const uint64_t bits = NextRandom();
        const int32_t left = pulse + Below(static_cast<uint32_t>(bits), noiseSpan_) - level;
        const int32_t right = pulse + Below(static_cast<uint32_t>(bits >> 32), noiseSpan_) - level;
        WriteSample(out + i * kBlockAlign, static_cast<int16_t>(std::clamp(left, -32768, 32767)));
        WriteSample(out + i * kBlockAlign + 2,
                    static_cast<int16_t>(std::clamp(right, -32768, 32767)));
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
