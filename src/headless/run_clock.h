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

// `t` read as a local time of this machine's zone, with that zone's UTC offset at `t`.
LocalTime WithLocalOffset(LocalTime t);

// The local time of a file's last modification; nothing when the file cannot be looked at.
std::optional<LocalTime> FileModificationTime(const std::string& path);

}  // namespace vx
