#include "app/gui_queue.h"

#include <QMetaObject>
#include <QObject>

namespace vx {

GuiQueue::GuiQueue(QObject* gui) : gui_(gui), guiThread_(std::this_thread::get_id()) {}

void GuiQueue::Post(std::function<void()> work) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        wake = !woken_;
        woken_ = true;
    }
    // A queued call is safe from any thread and never waits for the GUI thread.
    if (wake)
        QMetaObject::invokeMethod(
            gui_, [this] { Flush(); }, Qt::QueuedConnection);
}

void GuiQueue::Flush() {
    if (held && held()) return;
    for (;;) {
        std::function<void()> step;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty()) {
                woken_ = false;
                return;
            }
            step = std::move(work_.front());
            work_.pop_front();
        }
        step();
    }
}

size_t GuiQueue::Waiting() const {
    std::lock_guard lock(mutex_);
    return work_.size();
}

}  // namespace vx
