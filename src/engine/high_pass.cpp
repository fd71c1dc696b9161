#include "engine/high_pass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/capture_format.h"

namespace vx {

HighPassCoefficients HighPassFor(int32_t hz) {
    const double w = 2.0 * std::numbers::pi * static_cast<double>(hz) / kSampleRate;
    // Q of 1/sqrt(2): the flattest pass band, so a click keeps its height.
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    HighPassCoefficients k;
    k.b0 = (1.0 + c) / 2.0 / a0;
    k.b1 = -(1.0 + c) / a0;
    k.b2 = k.b0;
    k.a1 = -2.0 * c / a0;
    k.a2 = (1.0 - alpha) / a0;
    return k;
}

void HighPassSamples(uint8_t* bytes, int32_t samples, int64_t firstSample, int32_t hz,
                     HighPassState& state) {
    // Held to the range the options give: a corner near half the rate makes the filter unstable.
    const HighPassCoefficients k =
        HighPassFor(std::clamp(hz, kLowestHighPassHz, kHighestHighPassHz));
    for (int32_t i = 0; i < samples; ++i) {
        HighPassChannel& f = state.channels[static_cast<size_t>((firstSample + i) & 1)];
        uint8_t* p = bytes + 2 * static_cast<size_t>(i);
        const double x = ReadSample(p);
        const double y = k.b0 * x + f.s1;
        f.s1 = k.b1 * x - k.a1 * y + f.s2;
        f.s2 = k.b2 * x - k.a2 * y;
        WriteSample(p, static_cast<int16_t>(std::clamp(std::round(y), -32768.0, 32767.0)));
    }
}

}  // namespace vx
