/*
 * Watches a live device and brings it back after a loss, as a small state machine. Tend, called
 * again and again, moves Capturing to Closed through Lose, and Closed to Opened through TryOpen
 * once the wait is over. Only Tap, on the first block that arrives, moves Opened back to Capturing
 * and marks the gap. Start must come first, since it stores the name to look for and installs the
 * tap.
 */
#include "headless/input_keeper.h"

#include <algorithm>
#include <chrono>

#include "capture/stream_closer.h"
#include "session/input_stop_texts.h"

namespace vx {

namespace {

// Cut to 32 bits, so it wraps after about 49.7 days; unsigned differences stay right across that.
// The times given to Tend must be on this same clock, because Tap subtracts lostAtMs_ from it.
uint32_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool AllZero(std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

InputKeeper::InputKeeper(CaptureDevice& device, MeterCore& meter,
                         std::function<void(const std::string&)> note)
    : device_(device), meter_(meter), note_(std::move(note)) {}

void InputKeeper::Start(uint32_t nowMs) {
    name_ = device_.DeviceName(device_.OpenIndex());
    state_ = State::Capturing;
    stall_.Reset(nowMs, device_.Stats().blocksDelivered);
    device_.SetBlockTap([this](std::span<const uint8_t> block) { Tap(block); });
}

void InputKeeper::Tap(std::span<const uint8_t> block) {
    if (state_ == State::Opened) {
        // The first sound of the device opened again, before it reaches the engine: the time
        // without sound goes with the minute it falls in.
        state_ = State::Capturing;
        const uint32_t gap = SteadyMs() - lostAtMs_;
        device_.NoteGap(meter_, gap, GapCause::Reopened);
        note_("Input device back: " + name_ + ", after " + SecondsText(gap) +
              " without sound (marked as a gap)");
        // The wait falls back to a second only when a block arrives, not when the open succeeds,
        // so a device that opens but stays mute is tried less and less often.
        waitMs_ = 1000;
        // Silence counts against the device only after it has given sound again; until then zero
        // blocks are let pass.
        heardSound_ = false;
        zeroBlocks_ = 0;
    }
    if (!AllZero(block)) {
        heardSound_ = true;
        zeroBlocks_ = 0;
    } else if (heardSound_) {
        ++zeroBlocks_;
    }
}

bool InputKeeper::Lose(uint32_t nowMs, uint32_t lostAtMs, const std::string& why) {
    lostAtMs_ = lostAtMs;
    note_(InputLostText(name_, why));
    if (!device_.CloseDevice()) {
        reason_ = StopReason::DeviceStuck;
        why_ = "the sound system did not let go of " + name_ + " within " +
               SecondsText(static_cast<uint32_t>(kStreamCloseDeadline.count())) +
               "; the measurement ends";
        return false;
    }
    state_ = State::Closed;
    nextTryMs_ = nowMs + waitMs_;
    // One absence message for each loss, however many tries fail.
    absenceTold_ = false;
    return true;
}

bool InputKeeper::TryOpen(uint32_t nowMs) {
    // The sound system may have come back: PortAudio finds its devices anew at the open.
    device_.ReleaseSoundSystem();
    int32_t index = -1;
    // Looks by name because the index may differ after the devices are listed anew; of two devices
    // with the same name the first is taken.
    for (uint32_t i = 0; i < device_.DeviceCount() && index < 0; ++i)
        if (device_.DeviceName(static_cast<int32_t>(i)) == name_) index = static_cast<int32_t>(i);
    PrepareCapture(meter_);
    if (index >= 0 && device_.OpenDevice(index)) {
        state_ = State::Opened;
        stall_.Reset(nowMs, 0);
        return true;
    }
    if (!absenceTold_) {
        absenceTold_ = true;
        note_(index < 0 ? name_ + " is not there; trying again"
                        : name_ + " does not open (" + device_.LastOpenError() + "); trying again");
    }
    // Failed tries wait 2, 4, 8, 16 and then 30 seconds.
    waitMs_ = std::min(waitMs_ * 2, kReopenMaxWaitMs);
    nextTryMs_ = nowMs + waitMs_;
    return false;
}

bool InputKeeper::Tend(uint32_t nowMs) {
    switch (state_) {
        case State::Closed:
            // The signed difference holds across the wrap: now 0xFFFFFF00 against a try due at
            // 0x100 gives -512, so it still waits.
            if (static_cast<int32_t>(nowMs - nextTryMs_) >= 0) TryOpen(nowMs);
            return true;
        case State::Opened:
            if (stall_.Check(nowMs, device_.Stats().blocksDelivered) != StallEvent::Lost)
                return true;
            // Opened, but no sound came: closed again, tried again later.
            if (!device_.CloseDevice()) {
                reason_ = StopReason::DeviceStuck;
                why_ = "the sound system did not let go of " + name_ + "; the measurement ends";
                return false;
            }
            // lostAtMs_ is left alone, so the gap marked later reaches back to the first loss and
            // not just to this attempt.
            state_ = State::Closed;
            waitMs_ = std::min(waitMs_ * 2, kReopenMaxWaitMs);
            nextTryMs_ = nowMs + waitMs_;
            return true;
        case State::Capturing:
            break;
    }
    if (stall_.Check(nowMs, device_.Stats().blocksDelivered) == StallEvent::Lost)
        return Lose(nowMs, nowMs - stall_.quietMs(), NoSoundWhy(stall_.quietMs()));
    // A block is 100 ms, so 50 zero blocks in a row reach the 5000 ms limit; a single non-zero
    // byte starts the count again.
    if (zeroBlocks_ * 100 >= kDeadSilenceMs) {
        zeroBlocks_ = 0;
        return Lose(nowMs, nowMs - kDeadSilenceMs, DigitalZeroWhy(kDeadSilenceMs));
    }
    return true;
}

}  // namespace vx
