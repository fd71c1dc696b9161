#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/clock.h"

namespace vx {

// The millisecond clock of a replay at the start of the recording. Any value serves: the
// engine only takes differences.
inline constexpr uint32_t kReplayStartMs = 1'000'000;
inline constexpr uint32_t kMsPerBlock = 100;

// The live clock as the engine reads it while a block is counted: the end of that block's own
// sound, so that blocks a device hands over several at a time (or a sound server in bursts of
// its own) are still a tenth of a second apart. The stream's start is the earliest the blocks
// received so far allow (the last of them cannot have ended after it arrived); it may move later
// by 0.1 % of the time passed, which follows a sound card's clock running slow against this one.
// Readings never go back (the engine takes unsigned differences).
class BlockClock final : public Clock {
  public:
    explicit BlockClock(Clock& base) : base_(base) {}
    uint32_t NowMs() override;
    LocalTime Now() override { return base_.Now(); }
    // Block `block` of the stream (the first is 1) is counted, `received` whole blocks have come.
    // A number lower than the last one is a stream opened anew.
    void DateBlock(uint64_t block, uint64_t received);
    // Back to the clock itself, between blocks.
    void Undate() { dated_ = false; }

  private:
    uint32_t Forward(uint32_t ms);

    Clock& base_;
    bool dated_ = false;
    uint32_t blockMs_ = 0;
    bool anchored_ = false;
    uint32_t startMs_ = 0;      // when the stream's first block began
    uint32_t lookMs_ = 0;       // when the start was last looked at
    uint32_t sinceLookMs_ = 0;  // time passed not yet allowed for
    uint64_t lastBlock_ = 0;
    uint32_t lastMs_ = 0;
    bool given_ = false;
};

// A clock that can be held at one reading, so the totals printed before Stop and the Stop
// summary itself read the same time.
class HeldClock final : public Clock {
  public:
    explicit HeldClock(Clock& base) : base_(base) {}
    uint32_t NowMs() override { return held_ ? heldMs_ : base_.NowMs(); }
    LocalTime Now() override { return held_ ? heldTime_ : base_.Now(); }
    void Hold() {
        heldMs_ = base_.NowMs();
        heldTime_ = base_.Now();
        held_ = true;
    }
    void Release() { held_ = false; }

  private:
    Clock& base_;
    bool held_ = false;
    uint32_t heldMs_ = 0;
    LocalTime heldTime_;
};

// The clock of a replay: the milliseconds move only when told to, and the local time is the
// start's instant plus the time replayed, read in this machine's zone, so each time carries its
// own UTC offset (a replay across a change to or from summer time reads as the day did).
class ReplayClock final : public Clock {
  public:
    ReplayClock(uint32_t startMs, int64_t startSecondsSinceEpoch)
        : ms_(startMs), startSeconds_(startSecondsSinceEpoch) {}
    uint32_t NowMs() override { return ms_; }
    LocalTime Now() override;
    void Advance(uint32_t ms) {
        ms_ += ms;
        elapsedMs_ += ms;
    }

  private:
    uint32_t ms_;
    uint64_t elapsedMs_ = 0;
    int64_t startSeconds_;
};

// `t` read as a local time of this machine's zone, with that zone's UTC offset at `t`.
LocalTime WithLocalOffset(LocalTime t);

// The local time of a file's last modification; nothing when the file cannot be looked at.
std::optional<LocalTime> FileModificationTime(const std::string& path);

}  // namespace vx
