#pragma once

#include <cstdint>

namespace vx {

// Sound later than this behind the clock, for a while, is sound that never came: a block.
inline constexpr uint32_t kGapMinMs = 100;
// How long the sound must stay that far behind before it is a gap and not a late delivery.
inline constexpr uint32_t kGapConfirmMs = 1000;

// Tells sound lost before it reached the program (a sound server dropping what its queue cannot
// hold while the program was stopped, a JACK server skipping a client that did not answer) by
// comparing the sound received with the time that passed. The stream's start is the earliest the
// sound received so far allows (none of it can have ended after it arrived); it may move later by
// 0.1 % of the time passed, which follows a card's clock running slow against this one. Sound that
// stays more than the least gap behind that start for kGapConfirmMs is a gap: told once, and the
// start moves past it. Times are wrapping steady milliseconds, as Clock::NowMs gives them.
class GapWatch {
  public:
    // A stream (re)opened: the next look anchors it. `minGapMs`: the least that is a gap; a
    // stream's latency may grow by what its buffer holds without a loss, and that cannot be told
    // from one by the count alone.
    void Reset(uint32_t minGapMs = kGapMinMs) {
        anchored_ = false;
        minGapMs_ = minGapMs < kGapMinMs ? kGapMinMs : minGapMs;
    }
    // `soundMs` of sound received since the open, as of `nowMs`. Returns the gap found, in ms
    // (0: none). Only looks at which new sound came: a stream that stops is the stall watch's.
    uint32_t Look(uint32_t nowMs, uint64_t soundMs);

  private:
    bool anchored_ = false;
    uint32_t minGapMs_ = kGapMinMs;
    uint32_t startMs_ = 0;
    uint32_t lookMs_ = 0;
    uint32_t driftMs_ = 0;  // time passed not yet allowed for, below 1000
    bool behind_ = false;
    uint32_t behindSinceMs_ = 0;
    uint32_t leastBehindMs_ = 0;
};

}  // namespace vx
