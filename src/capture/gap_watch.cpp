#include "capture/gap_watch.h"

#include <algorithm>

namespace vx {

uint32_t GapWatch::Look(uint32_t nowMs, uint64_t soundMs) {
    // Unsigned arithmetic throughout: right across the wrap of the millisecond clock.
    const uint32_t latest = nowMs - static_cast<uint32_t>(soundMs);
    if (!anchored_) {
        anchored_ = true;
        startMs_ = latest;
        lookMs_ = nowMs;
        driftMs_ = 0;
        behind_ = false;
        return 0;
    }
    driftMs_ += nowMs - lookMs_;
    lookMs_ = nowMs;
    const uint32_t later = startMs_ + driftMs_ / 1000;
    driftMs_ %= 1000;
    startMs_ = static_cast<int32_t>(latest - later) < 0 ? latest : later;
    const uint32_t behind = latest - startMs_;
    if (behind <= minGapMs_) {
        behind_ = false;
        return 0;
    }
    if (!behind_) {
        behind_ = true;
        behindSinceMs_ = nowMs;
        leastBehindMs_ = behind;
        return 0;
    }
    leastBehindMs_ = std::min(leastBehindMs_, behind);
    if (nowMs - behindSinceMs_ < kGapConfirmMs) return 0;
    // The least it stayed behind: a delivery that was merely late on top of it is no loss.
    const uint32_t gap = leastBehindMs_;
    startMs_ += gap;
    behind_ = false;
    return gap;
}

}  // namespace vx
