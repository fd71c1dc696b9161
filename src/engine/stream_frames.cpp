#include "engine/stream_frames.h"

namespace vx {

StreamFrames ScannedStreamFrames(const SampleHistory& h, int32_t n, Conditioning scanned) {
    StreamFrames f;
    // Where the scanned block begins in the stream; before 0 it is the zeros of a new history.
    const int64_t start = h.bytesStored - 2 * static_cast<int64_t>(n);
    if (n <= 0 || start < 0) return f;
    // Samples are 2 bytes: a stray odd byte (no source delivers one) is left out.
    const int64_t firstSample = start / 2;
    const int32_t samples = n / 2;
    const int32_t conditioned = 2 * (n / kBlockAlign);
    const int32_t skip = static_cast<int32_t>(firstSample & 1);  // begins on a right-hand sample
    if (samples <= skip) return f;
    const uint8_t* block = h.storage.data() + n;
    f.firstFrame = (firstSample + skip) / 2;
    const int32_t frames = (samples - skip + 1) / 2;
    f.direct = block + 2 * skip;
    f.directFrames = conditioned > skip ? (conditioned - skip) / 2 : 0;
    f.tailFrames = frames - f.directFrames;
    if (f.tailFrames == 0) return f;

    const int32_t left = skip + 2 * f.directFrames;
    for (int32_t c = 0; c < 2; ++c) {
        const int32_t i = left + c;
        int16_t v;
        if (i >= samples) {
            v = ReadSample(h.storage.data() + 2 * n + 2 * (i - samples));  // the newest block's
        } else if (i >= conditioned) {
            v = ConditionedSample(ReadSample(block + 2 * i), scanned.dcOffset, scanned.inverted);
        } else {
            v = ReadSample(block + 2 * i);
        }
        WriteSample(f.tail.data() + 2 * c, v);
    }
    return f;
}

}  // namespace vx
