#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "app/gui_queue.h"

namespace vx {

// The one lock over the meter, its device and its listeners: the counting thread holds it for
// each batch of blocks, a window handler for each step it takes on them, never across a box or a
// dialog, so the GUI keeps the counting waiting for microseconds at most.
class MeterAccess {
  public:
    explicit MeterAccess(GuiQueue& gui) : gui_(gui) {
        gui_.held = [this] { return guiHolds_ > 0; };
    }
    MeterAccess(const MeterAccess&) = delete;
    MeterAccess& operator=(const MeterAccess&) = delete;

    // A GUI handler's hold. Letting go of the last one does what the engine asked of the window
    // meanwhile (texts, boxes), with the meter free again.
    class Hold {
      public:
        explicit Hold(MeterAccess& access) : access_(access) {
            access_.mutex_.lock();
            ++access_.guiHolds_;
        }
        ~Hold() {
            --access_.guiHolds_;
            access_.mutex_.unlock();
            if (access_.guiHolds_ == 0) access_.gui_.Flush();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        MeterAccess& access_;
    };

    // A plain hold, that shows nothing when let go: the counting thread's, and a paint's (which
    // must not open a box).
    std::unique_lock<std::recursive_mutex> Lock() {
        return std::unique_lock<std::recursive_mutex>(mutex_);
    }
    bool HeldByGui() const { return guiHolds_ > 0; }

  private:
    GuiQueue& gui_;
    std::recursive_mutex mutex_;
    int guiHolds_ = 0;  // GUI thread only
};

// Waits on a device's descriptor on a thread of its own and runs `count` each time it turns
// readable: capture, conditioning, detection and the listeners never wait for the event loop.
class CountingThread {
  public:
    CountingThread(int deviceFd, std::function<void()> count);
    // Stops it; the caller must not hold the meter.
    ~CountingThread();
    CountingThread(const CountingThread&) = delete;
    CountingThread& operator=(const CountingThread&) = delete;

  private:
    void Run();

    int deviceFd_;
    int stopFd_ = -1;
    std::function<void()> count_;
    std::thread thread_;
};

}  // namespace vx
