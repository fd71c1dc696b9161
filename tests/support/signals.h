#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/capture_format.h"

namespace vx::test {

// A made stream of 16-bit stereo frames, cut into 4410-byte blocks the way the device does.
class SignalBuilder {
  public:
    explicit SignalBuilder(size_t frames) : left_(frames, 0), right_(frames, 0) {}

    // A click: `length` frames at `level` from frame `at`, on the chosen channels.
    SignalBuilder& Click(size_t at, size_t length, int16_t level, bool left = true,
                         bool right = true);
    SignalBuilder& Fill(int16_t level);
    int16_t& left(size_t i) { return left_[i]; }
    int16_t& right(size_t i) { return right_[i]; }

    // The interleaved little-endian byte stream.
    std::vector<uint8_t> Bytes() const;

  private:
    std::vector<int16_t> left_, right_;
};

// Cuts a byte stream into full blocks of `blockBytes`, the last one padded with zeros.
std::vector<CaptureBlock> CutBlocks(const std::vector<uint8_t>& bytes,
                                    int32_t blockBytes = kBlockBytes);

}  // namespace vx::test
