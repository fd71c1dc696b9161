#pragma once

#include <array>
#include <cstdint>

namespace vx {

inline constexpr int32_t kSampleRate = 11025;
inline constexpr int32_t kChannelCount = 2;
inline constexpr int32_t kBlockAlign = 4;
inline constexpr double kMsPerSample = 1000.0 / kSampleRate;
// 4410 bytes is 1102.5 frames: the next block starts on the right-hand sample.
inline constexpr int32_t kBlockBytes = kSampleRate * 4 / 10;
inline constexpr int32_t kBlockSlack = 1000;
inline constexpr int32_t kHistoryBytes = 3 * kBlockBytes + kBlockSlack;
inline constexpr int32_t kBlocksPerMinute = 600;

// The format requested from the device, field by field in the order of the wave format record.
struct CaptureFormat {
    uint16_t formatTag = 1;  // linear PCM
    uint16_t channelCount = kChannelCount;
    uint32_t sampleRate = kSampleRate;
    uint32_t bytesPerSecond = kSampleRate * kBlockAlign;
    uint16_t blockAlign = kBlockAlign;
    uint16_t bitsPerSample = 16;
    uint16_t extraBytes = 0;
};

// The copy of the last filled device buffer: interleaved 16-bit little-endian frames, left first.
struct CaptureBlock {
    std::array<uint8_t, kBlockBytes + kBlockSlack> bytes{};
    int32_t byteCount = 0;
};

inline int16_t ReadSample(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

inline void WriteSample(uint8_t* p, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xFF);
    p[1] = static_cast<uint8_t>(u >> 8);
}

}  // namespace vx
