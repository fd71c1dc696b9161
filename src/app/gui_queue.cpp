/*
 * Carries work from any thread to the GUI thread: Post stores a step under the mutex and queues at
 * most one wake, and Flush takes steps off and runs them outside the lock.
 */
#include "app/gui_queue.h"

#include <QMetaObject>
#include <QObject>

namespace vx {

GuiQueue::GuiQueue(QObject* gui) : gui_(gui) {}

void GuiQueue::Post(std::function<void()> work, uint64_t key) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (key != 0) {
            const auto waiting = keyedAt_.find(key);
            if (waiting != keyedAt_.end()) {
                // Step numbers never shift, but places in the deque do: with taken_ at 5, step 7
                // is at index 2.
                steps_[static_cast<size_t>(waiting->second - taken_)].work = std::move(work);
                return;
            }
            keyedAt_[key] = taken_ + steps_.size();
        }
        steps_.push_back({key, std::move(work)});
        wake = !woken_;
        woken_ = true;
    }
    // A queued call is safe from any thread and never waits for the GUI thread.
    if (wake)
        QMetaObject::invokeMethod(
            gui_, [this] { Flush(); }, Qt::QueuedConnection);
}

void GuiQueue::Flush() {
    // woken_ stays set here, so later posts send no new wake; whoever held the queue has to call
    // Flush.
    if (held && held()) return;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (steps_.empty()) {
                woken_ = false;
                return;
            }
            // Forgotten before the step runs, so a Post of the same key from then on adds a new
            // step.
            if (steps_.front().key != 0) keyedAt_.erase(steps_.front().key);
            work = std::move(steps_.front().work);
            steps_.pop_front();
            ++taken_;
        }
        work();
    }
}

size_t GuiQueue::Waiting() const {
    std::lock_guard lock(mutex_);
    return steps_.size();
}

}  // namespace vx
