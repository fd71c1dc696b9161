#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/input_device.h"
#include "engine/capture_format.h"

namespace vx::test {

// A device that delivers the blocks a test pushes, in order, through the same hand-off as the
// real device layer; it wakes the window's counting thread through a real eventfd.
class ScriptedDevice final : public InputDevice {
  public:
    explicit ScriptedDevice(std::vector<std::string> names = {"Line In (USB Audio)"});
    ~ScriptedDevice() override;

    // Queues blocks and wakes the window.
    void Push(const CaptureBlock& block, int times = 1);

    uint32_t DeviceCount() const override { return static_cast<uint32_t>(names.size()); }
    // As a device layer that counts again: the names as they stand now.
    std::vector<std::string> DeviceNamesNow(const std::string&) override { return names; }
    std::string DeviceName(int32_t index) const override;
    int32_t RecordingIndex() const override { return -1; }
    bool OpenDevice(int32_t index) override;
    std::string LastOpenError() const override { return failOpen ? "refused by the test" : ""; }
    std::string ConversionNote() const override { return {}; }
    int EventFd() const override { return eventFd_; }
    DrainResult Drain(Meter& meter) override;
    bool ReopenDevice(Meter& meter, int32_t index) override;
    void CloseDevice() override;
    bool IsOpen() const override { return openIndex >= 0; }
    bool IsLive() const override { return IsOpen() && live; }
    uint64_t BlocksDelivered() const override { return deliveredSinceOpen_; }
    CaptureStats Stats() const override {
        std::lock_guard lock(mutex_);
        CaptureStats s = stats;
        s.blocksDelivered = deliveredSinceOpen_;
        return s;
    }
    std::string RecordingError() const override { return {}; }
    void SetBlockTap(CaptureDevice::BlockTap tap) override { tap_ = std::move(tap); }

    std::vector<std::string> names;
    bool failOpen = false;
    bool live = true;  // false: plays the part of a recording
    int32_t openIndex = -1;
    int opens = 0;
    int closes = 0;
    std::atomic<int> drains = 0;
    std::atomic<size_t> delivered = 0;
    // Losses to report, as a sound card's ring would count them.
    CaptureStats stats;

  private:
    void Wake();

    int eventFd_ = -1;
    bool openPending_ = false;
    std::atomic<uint64_t> deliveredSinceOpen_ = 0;
    // Pushed on the test's thread, drained on the window's counting thread.
    mutable std::mutex mutex_;
    std::deque<CaptureBlock> queue_;
    CaptureDevice::BlockTap tap_;
};

}  // namespace vx::test
