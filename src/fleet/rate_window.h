#pragma once

#include <array>
#include <cstdint>

namespace vx {

// The pulses of the last five minutes of blocks, for rates over the last one and five minutes
// of sound (measuring or not).
class RateWindow {
  public:
    static constexpr int32_t kMinuteBlocks = 600;
    static constexpr int32_t kFiveMinuteBlocks = 3000;

    void Add(int32_t pulses);
    // Counts per minute over the last `blocks` blocks (600 or 3000), or over all seen so far
    // when fewer; 0 before the first block.
    double Cpm(int32_t blocks) const;

  private:
    std::array<int32_t, kFiveMinuteBlocks> ring_{};
    int32_t next_ = 0;
    int64_t seen_ = 0;
    int64_t sumMinute_ = 0;
    int64_t sumFive_ = 0;
};

}  // namespace vx
