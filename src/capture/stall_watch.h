#pragma once

#include <cstdint>

namespace vx {

// A live device that delivers nothing for this long has stopped: a block is due every 0.1 s,
// and the ring rides out a stall of the whole program of several seconds.
inline constexpr uint32_t kStallLimitMs = 3000;
// Looks further apart than this mean the program itself did not run (stopped, or its thread
// stalled): the quiet time starts again, the device is not to blame for it.
inline constexpr uint32_t kStallMaxLookGapMs = 2000;

enum class StallEvent {
    None,
    Lost,     // no block for the limit: reported once per loss
    Resumed,  // blocks arrive again after a loss
};

// Tells from the count of delivered blocks, looked at now and then, whether a live device has
// stopped delivering. A dead PortAudio stream often just stops calling back, so the count is
// the only sign. Times are wrapping steady milliseconds, as Clock::NowMs gives them.
class StallWatch {
  public:
    explicit StallWatch(uint32_t limitMs = kStallLimitMs,
                        uint32_t maxLookGapMs = kStallMaxLookGapMs)
        : limitMs_(limitMs), maxLookGapMs_(maxLookGapMs) {}

    // A device was (re)opened at `nowMs` with `blocks` delivered so far: the watch starts anew.
    void Reset(uint32_t nowMs, uint64_t blocks);
    // One look at the count. A count below the last one is a device opened anew.
    StallEvent Check(uint32_t nowMs, uint64_t blocks);

    bool stalled() const { return stalled_; }
    // Milliseconds since the count last moved, as of the last look.
    uint32_t quietMs() const { return quietMs_; }

  private:
    uint32_t limitMs_;
    uint32_t maxLookGapMs_;
    uint32_t lastMoveMs_ = 0;
    uint32_t lastLookMs_ = 0;
    uint32_t quietMs_ = 0;
    uint64_t lastBlocks_ = 0;
    bool stalled_ = false;
};

}  // namespace vx
