#include "app/queued_window_ops.h"

#include <string>

namespace vx {

void QueuedWindowOps::SetText(Control control, std::string_view text) {
    queue_.Post([this, control, t = std::string(text)] { target_.SetText(control, t); });
}

void QueuedWindowOps::SetEnabled(Control control, bool enabled) {
    queue_.Post([this, control, enabled] { target_.SetEnabled(control, enabled); });
}

void QueuedWindowOps::SetChecked(Control control, bool checked) {
    queue_.Post([this, control, checked] { target_.SetChecked(control, checked); });
}

void QueuedWindowOps::SetSelection(Control control, int index) {
    queue_.Post([this, control, index] { target_.SetSelection(control, index); });
}

void QueuedWindowOps::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                  bool owned) {
    queue_.Post([this, t = std::string(text), c = std::string(caption), icon, owned] {
        target_.ShowMessage(t, c, icon, owned);
    });
}

void QueuedWindowOps::RequestRepaint(RepaintArea area) {
    queue_.Post([this, area] { target_.RequestRepaint(area); });
}

void QueuedWindowOps::StartTimer(int id, int periodMs) {
    queue_.Post([this, id, periodMs] { target_.StartTimer(id, periodMs); });
}

void QueuedWindowOps::StopTimer(int id) {
    queue_.Post([this, id] { target_.StopTimer(id); });
}

void QueuedWindowOps::OpenWithShell(const std::string& path) {
    queue_.Post([this, path] { target_.OpenWithShell(path); });
}

void QueuedWindowOps::ShowStatus(StatusField field, std::string_view text) {
    queue_.Post([this, field, t = std::string(text)] { target_.ShowStatus(field, t); });
}

}  // namespace vx
