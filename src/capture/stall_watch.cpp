#include "capture/stall_watch.h"

namespace vx {

void StallWatch::Reset(uint32_t nowMs, uint64_t blocks) {
    lastMoveMs_ = nowMs;
    lastLookMs_ = nowMs;
    lastBlocks_ = blocks;
    quietMs_ = 0;
    stalled_ = false;
}

StallEvent StallWatch::Check(uint32_t nowMs, uint64_t blocks) {
    if (blocks < lastBlocks_) {
        // The count restarts at every open; that is no block arriving.
        Reset(nowMs, blocks);
        return StallEvent::None;
    }
    if (blocks > lastBlocks_) {
        const bool was = stalled_;
        Reset(nowMs, blocks);
        return was ? StallEvent::Resumed : StallEvent::None;
    }
    // Unsigned differences: right across the 49.7-day wrap of the millisecond clock.
    if (nowMs - lastLookMs_ > maxLookGapMs_) lastMoveMs_ = nowMs;
    lastLookMs_ = nowMs;
    quietMs_ = nowMs - lastMoveMs_;
    if (stalled_ || quietMs_ < limitMs_) return StallEvent::None;
    stalled_ = true;
    return StallEvent::Lost;
}

}  // namespace vx
