#include "engine/sample_history.h"

#include <cstring>

namespace vx {

void ConditionBlock(CaptureBlock& block, SampleHistory& history, const CounterSettings& settings) {
    const int32_t n = block.byteCount;
    if (n <= 0) return;
    uint8_t* h = history.storage.data();
    std::memmove(h, h + n, 2 * static_cast<size_t>(n));

    const int32_t frames = n / kBlockAlign;
    const uint16_t offset = static_cast<uint16_t>(settings.dcOffset);
    const bool invert = settings.polarityInverted == 1;
    uint8_t* b = block.bytes.data();
    for (int32_t i = 0; i < frames * 2; ++i) {
        uint8_t* p = b + i * 2;
        // Offset before inversion, both in 16-bit two's complement: the sum wraps.
        uint16_t v = static_cast<uint16_t>(static_cast<uint16_t>(ReadSample(p)) + offset);
        if (invert) v = static_cast<uint16_t>(0u - v);
        WriteSample(p, static_cast<int16_t>(v));
    }
    std::memcpy(h + 2 * n, b, static_cast<size_t>(n));
}

}  // namespace vx
