#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

class QObject;

namespace vx {

// What the engine asks of the window, from the counting thread or from a handler that holds the
// meter: kept in order and run on the GUI thread by Flush, where nothing waits for it.
class GuiQueue {
  public:
    // Wakes go to `gui`'s thread, which is the thread Flush runs on.
    explicit GuiQueue(QObject* gui);
    GuiQueue(const GuiQueue&) = delete;
    GuiQueue& operator=(const GuiQueue&) = delete;

    // From any thread; the GUI thread is woken once for what gathers meanwhile. A step with a
    // `key` (not 0) replaces a waiting step of the same key in its place: a text or a state set
    // again before the GUI thread came to it, so a GUI thread that stands still for long keeps
    // one step per control waiting, not one per block.
    void Post(std::function<void()> work, uint64_t key = 0);
    // Runs what waits, oldest first. A step may open a box whose own loop flushes on: the
    // order stays, as each step is taken off before it runs. Nothing while `held` says no.
    void Flush();
    // While it returns true, Flush leaves the work waiting (a handler holds the meter and
    // flushes when it lets go).
    std::function<bool()> held;

    size_t Waiting() const;

  private:
    struct Step {
        uint64_t key = 0;
        std::function<void()> work;
    };
    QObject* gui_;
    mutable std::mutex mutex_;
    std::deque<Step> steps_;
    uint64_t taken_ = 0;                              // steps taken off since the start
    std::unordered_map<uint64_t, uint64_t> keyedAt_;  // a waiting keyed step: its number
    bool woken_ = false;
};

}  // namespace vx
