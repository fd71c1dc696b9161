#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "capture/capture_device.h"
#include "capture/stall_watch.h"
#include "engine/measurement_events.h"

namespace vx {

// Only digital zero for this long from a device that gave sound before: its source went away
// (a JACK port whose other end is gone is still called back, with silence). A tube's input is
// never exactly zero: the card's own noise moves its lowest bits.
inline constexpr uint32_t kDeadSilenceMs = 5000;
// The longest wait between two tries at opening a lost device again.
inline constexpr uint32_t kReopenMaxWaitMs = 30000;

// Keeps a headless run's live device going. A device that gives no sound for kStallLimitMs, or
// only digital zero for kDeadSilenceMs after sound, is closed and opened again by its name, first
// after a second, then after twice as long each time up to kReopenMaxWaitMs; the time without
// sound is marked as a gap once sound comes again. Every change is told through `note`.
class InputKeeper {
  public:
    InputKeeper(CaptureDevice& device, MeterCore& meter,
                std::function<void(const std::string&)> note);

    // The device was opened at `nowMs`; watches it from now on (it taps the device's blocks).
    void Start(uint32_t nowMs);
    // One look, after the loop's drain. False: the run cannot go on (why() says why).
    bool Tend(uint32_t nowMs);

    StopReason reason() const { return reason_; }
    const std::string& why() const { return why_; }
    // Sound is being waited for: a lost device not back yet.
    bool Waiting() const { return state_ != State::Capturing; }

  private:
    enum class State { Capturing, Closed, Opened };
    void Tap(std::span<const uint8_t> block);
    bool Lose(uint32_t nowMs, uint32_t lostAtMs, const std::string& why);
    bool TryOpen(uint32_t nowMs);

    CaptureDevice& device_;
    MeterCore& meter_;
    std::function<void(const std::string&)> note_;
    std::string name_;
    State state_ = State::Capturing;
    StallWatch stall_;
    bool heardSound_ = false;
    uint32_t zeroBlocks_ = 0;
    uint32_t lostAtMs_ = 0;  // when the last sound came
    uint32_t nextTryMs_ = 0;
    uint32_t waitMs_ = 1000;
    bool absenceTold_ = false;
    StopReason reason_ = StopReason::DeviceLost;
    std::string why_;
};

}  // namespace vx
