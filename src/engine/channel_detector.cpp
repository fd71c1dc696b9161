#include "engine/channel_detector.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "engine/capture_format.h"

namespace vx {

namespace {

// The first frame from `from` on, before `frames`, whose sample of `tube` is strictly above
// `threshold`; `frames` when there is none. Sixteen frames of both channels are looked at
// without a branch, a pass the compiler vectorises: most of a block is far below the
// threshold, and a group goes sample by sample only when one of its samples, of either tube,
// is above it.
int32_t NextSampleAbove(const uint8_t* frames0, int32_t from, int32_t frames, int32_t channel,
                        int32_t threshold) {
    if (threshold >= std::numeric_limits<int16_t>::max()) return frames;
    if (threshold < std::numeric_limits<int16_t>::min()) return std::min(from, frames);
    const auto level = static_cast<int16_t>(threshold);
    const uint8_t* first = frames0 + 2 * channel;
    constexpr int32_t kGroup = 16;
    int32_t i = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + kGroup <= frames; i += kGroup) {
            const uint8_t* p = frames0 + i * kBlockAlign;
            int16_t high = std::numeric_limits<int16_t>::min();
            for (int32_t k = 0; k < kGroup * kChannelCount; ++k) {
                int16_t v;
                std::memcpy(&v, p + k * 2, 2);
                high = std::max(high, v);
            }
            if (high <= level) continue;
            for (int32_t k = i; k < i + kGroup; ++k)
                if (ReadSample(first + k * kBlockAlign) > threshold) return k;
        }
    }
    for (; i < frames; ++i)
        if (ReadSample(first + i * kBlockAlign) > threshold) return i;
    return frames;
}

}  // namespace

void DetectChannel(const uint8_t* frames0, int32_t frames, Tube tube, int64_t firstFrame,
                   int32_t threshold, int32_t deadFrames, ChannelDetector& d,
                   std::vector<int64_t>& pulses) {
    const auto channel = static_cast<int32_t>(tube);
    for (int32_t i = 0; i < frames; ++i) {
        if (d.deadCountdown > 0) {
            const int32_t skipped = std::min(d.deadCountdown, frames - i);
            d.deadCountdown -= skipped;
            i += skipped - 1;
            continue;
        }
        i = NextSampleAbove(frames0, i, frames, channel, threshold);
        if (i == frames) break;
        pulses.push_back(firstFrame + i);
        d.deadCountdown = std::max(deadFrames, 0);
    }
}

}  // namespace vx
