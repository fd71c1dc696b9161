#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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

    // From any thread; the GUI thread is woken once for what gathers meanwhile.
    void Post(std::function<void()> work);
    // Runs what waits, oldest first. A step may open a box whose own loop flushes on: the
    // order stays, as each step is taken off before it runs. Nothing while `held` says no.
    void Flush();
    // While it returns true, Flush leaves the work waiting (a handler holds the meter and
    // flushes when it lets go).
    std::function<bool()> held;

    bool OnGuiThread() const { return std::this_thread::get_id() == guiThread_; }
    size_t Waiting() const;

  private:
    QObject* gui_;
    std::thread::id guiThread_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    bool woken_ = false;
};

}  // namespace vx
