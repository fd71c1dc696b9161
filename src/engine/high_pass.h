#pragma once

#include <array>
#include <cstdint>

namespace vx {

// The high-pass the command line may put before the offset and the polarity: a second-order
// Butterworth filter that takes the mains hum (50 or 60 Hz and its low harmonics) out from under
// the clicks, whose edges lie far above it.
inline constexpr int32_t kLowestHighPassHz = 10;
inline constexpr int32_t kHighestHighPassHz = 1000;

struct HighPassCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// The filter's coefficients for a corner at `hz` at the capture rate.
HighPassCoefficients HighPassFor(int32_t hz);

// One channel's filter memory (transposed direct form II).
struct HighPassChannel {
    double s1 = 0.0, s2 = 0.0;
};

// Both channels' memory, carried from one block into the next: the filter runs over the stream
// as one piece whatever its blocks.
struct HighPassState {
    std::array<HighPassChannel, 2> channels{};
};

// Filters `samples` interleaved 16-bit samples at `bytes` in place, the first being stream sample
// `firstSample` (its parity tells its channel), rounded and held to 16 bits.
void HighPassSamples(uint8_t* bytes, int32_t samples, int64_t firstSample, int32_t hz,
                     HighPassState& state);

}  // namespace vx
