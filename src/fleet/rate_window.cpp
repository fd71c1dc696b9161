/*
 * Keeps running sums of the pulses over one ring of blocks, so asking for a rate never walks the
 * ring.
 */
#include "fleet/rate_window.h"

#include <algorithm>

namespace vx {

void RateWindow::Add(int32_t pulses) {
    // The block leaving the one-minute sum is 600 places back in the ring.
    if (seen_ >= kMinuteBlocks)
        sumMinute_ -= ring_[(next_ + kFiveMinuteBlocks - kMinuteBlocks) % kFiveMinuteBlocks];
    // In a full ring next_ stands on the oldest block, which must be subtracted before it is
    // overwritten.
    if (seen_ >= kFiveMinuteBlocks) sumFive_ -= ring_[next_];
    ring_[next_] = pulses;
    sumMinute_ += pulses;
    sumFive_ += pulses;
    next_ = (next_ + 1) % kFiveMinuteBlocks;
    ++seen_;
}

double RateWindow::Cpm(int32_t blocks) const {
    const int64_t have = std::min<int64_t>(seen_, blocks);
    if (have == 0) return 0.0;
    const int64_t sum = blocks <= kMinuteBlocks ? sumMinute_ : sumFive_;
    // 300 blocks holding 50 pulses give 50 * 600 / 300 = 100.
    return static_cast<double>(sum) * kMinuteBlocks / static_cast<double>(have);
}

}  // namespace vx
