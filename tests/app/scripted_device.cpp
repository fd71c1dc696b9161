/*
 * Blocks pushed by a test wait in a mutex-guarded queue, and each push signals an eventfd. Drain
 * clears that signal and passes the blocks in order to OnBlockFilled while the device is open.
 * Opening signals too, so the next Drain reports it once, even with no block queued; closing
 * discards what is still queued.
 */
#include "scripted_device.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vx::test {

ScriptedDevice::ScriptedDevice(std::vector<std::string> deviceNames)
    : names(std::move(deviceNames)), eventFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ScriptedDevice::~ScriptedDevice() {
    if (eventFd_ >= 0) close(eventFd_);
}

void ScriptedDevice::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(eventFd_, &one, sizeof one);
}

void ScriptedDevice::Push(const CaptureBlock& block, int times) {
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < times; ++i) queue_.push_back(block);
    }
    Wake();
}

std::string ScriptedDevice::DeviceName(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[index] : "";
}

bool ScriptedDevice::OpenDevice(int32_t index) {
    ++opens;
    if (failOpen || index < 0 || static_cast<size_t>(index) >= names.size()) return false;
    openIndex = index;
    openPending_ = true;
    deliveredSinceOpen_ = 0;
    Wake();
    return true;
}

DrainResult ScriptedDevice::Drain(Meter& meter) {
    ++drains;
    uint64_t count = 0;
    // One read resets the counter, so several wakes merge into one drain. Reading before the queue
    // is examined means a push during the loop leaves the descriptor signalled again.
    [[maybe_unused]] const ssize_t n = read(eventFd_, &count, sizeof count);
    DrainResult result;
    if (openPending_) {
        openPending_ = false;
        result.opened = true;
    }
    for (;;) {
        CaptureBlock block;
        {
            std::lock_guard lock(mutex_);
            if (!IsOpen() || queue_.empty()) break;
            // Copied, not popped: handBack removes it. The lock ends here because handBack takes
            // the same non-recursive mutex.
            block = queue_.front();
        }
        const std::span<const uint8_t> bytes(block.bytes.data(),
                                             static_cast<size_t>(block.byteCount));
        if (tap_ && !bytes.empty()) tap_(bytes);
        const auto handBack = [this] {
            std::lock_guard lock(mutex_);
            queue_.pop_front();
        };
        if (OnBlockFilled(meter, bytes, handBack)) {
            ++delivered;
            ++deliveredSinceOpen_;
            ++result.blocks;
        }
    }
    return result;
}

bool ScriptedDevice::ReopenDevice(Meter& meter, int32_t index) {
    // Closing first empties the queue, so no block from before reaches the prepared meter.
    CloseDevice();
    PrepareCapture(meter);
    return OpenDevice(index);
}

void ScriptedDevice::CloseDevice() {
    if (openIndex >= 0) ++closes;
    openIndex = -1;
    openPending_ = false;
    std::lock_guard lock(mutex_);
    queue_.clear();
}

}  // namespace vx::test
