#include "engine/sample_history.h"

#include <bit>
#include <cstring>

namespace vx {

namespace {

// Offset before inversion, both in 16-bit two's complement: the sum wraps.
void Condition(uint8_t* bytes, int32_t samples, uint16_t offset, bool invert) {
    if constexpr (std::endian::native == std::endian::little) {
        // The bytes are the samples as they stand: whole values, a loop the compiler vectorises.
        for (int32_t i = 0; i < samples; ++i) {
            uint16_t v;
            std::memcpy(&v, bytes + i * 2, 2);
            v = static_cast<uint16_t>(v + offset);
            if (invert) v = static_cast<uint16_t>(0u - v);
            std::memcpy(bytes + i * 2, &v, 2);
        }
    } else {
        for (int32_t i = 0; i < samples; ++i) {
            uint8_t* p = bytes + i * 2;
            WriteSample(p, ConditionedSample(ReadSample(p), static_cast<int16_t>(offset), invert));
        }
    }
}

}  // namespace

void ConditionBlock(CaptureBlock& block, SampleHistory& history, const DetectorSettings& settings) {
    const int32_t n = block.byteCount;
    if (n <= 0) return;
    uint8_t* h = history.storage.data();
    std::memmove(h, h + n, 2 * static_cast<size_t>(n));

    // Every sample, the trailing half frame's too: the filter runs over the stream unbroken.
    if (settings.highPassHz > 0)
        HighPassSamples(block.bytes.data(), n / 2, history.bytesStored / 2, settings.highPassHz,
                        history.highPass);
    const int32_t frames = n / kBlockAlign;
    const auto offset = static_cast<uint16_t>(settings.dcOffset);
    const bool invert = settings.polarityInverted == 1;
    // No offset and no inversion leave every sample as it is: nothing to go through.
    if (offset != 0 || invert) Condition(block.bytes.data(), frames * 2, offset, invert);
    std::memcpy(h + 2 * n, block.bytes.data(), static_cast<size_t>(n));
    history.bytesStored += n;
}

}  // namespace vx
