/*
 * Turns each changing window operation into a closure posted to queue_, which later runs it on
 * target_. Changes where only the last value counts carry a key made of their kind and control,
 * area or field; boxes, timers and the viewer are posted without one. The closures hold `this`, so
 * this object and its target must live until the queue has run or dropped them.
 */
#include "app/queued_window_ops.h"

#include <cstdint>
#include <string>

namespace vx {

namespace {

// One key per control and kind of change: only the last one waiting matters.
enum class Change : uint64_t { Text = 1, Enabled, Checked, Selection, Status, Repaint };

// The kind fills the upper 32 bits and the control the lower: Enabled (2) for control 3 gives
// 0x200000003. The cast to uint32_t keeps a negative number from spreading into the kind. As kinds
// start at 1, no key is 0.
uint64_t KeyOf(Change change, int which) {
    return static_cast<uint64_t>(change) << 32 | static_cast<uint32_t>(which);
}

}  // namespace

void QueuedWindowOps::SetText(Control control, std::string_view text) {
    // The text is copied, since the view may point at a buffer that is gone by the time the
    // closure runs.
    queue_.Post([this, control, t = std::string(text)] { target_.SetText(control, t); },
                KeyOf(Change::Text, static_cast<int>(control)));
}

void QueuedWindowOps::SetEnabled(Control control, bool enabled) {
    queue_.Post([this, control, enabled] { target_.SetEnabled(control, enabled); },
                KeyOf(Change::Enabled, static_cast<int>(control)));
}

void QueuedWindowOps::SetChecked(Control control, bool checked) {
    queue_.Post([this, control, checked] { target_.SetChecked(control, checked); },
                KeyOf(Change::Checked, static_cast<int>(control)));
}

void QueuedWindowOps::SetSelection(Control control, int index) {
    queue_.Post([this, control, index] { target_.SetSelection(control, index); },
                KeyOf(Change::Selection, static_cast<int>(control)));
}

void QueuedWindowOps::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                  bool owned) {
    // No key: a second message must not replace the first.
    queue_.Post([this, t = std::string(text), c = std::string(caption), icon, owned] {
        target_.ShowMessage(t, c, icon, owned);
    });
}

void QueuedWindowOps::RequestRepaint(RepaintArea area) {
    queue_.Post([this, area] { target_.RequestRepaint(area); },
                KeyOf(Change::Repaint, static_cast<int>(area)));
}

void QueuedWindowOps::StartTimer(int id, int periodMs) {
    // Also without a key, because a start and a stop of the same timer must both arrive, in that
    // order.
    queue_.Post([this, id, periodMs] { target_.StartTimer(id, periodMs); });
}

void QueuedWindowOps::StopTimer(int id) {
    queue_.Post([this, id] { target_.StopTimer(id); });
}

void QueuedWindowOps::OpenWithShell(const std::string& path) {
    queue_.Post([this, path] { target_.OpenWithShell(path); });
}

void QueuedWindowOps::ShowStatus(StatusField field, std::string_view text) {
    // An empty text is posted like any other, as it is what clears the field.
    queue_.Post([this, field, t = std::string(text)] { target_.ShowStatus(field, t); },
                KeyOf(Change::Status, static_cast<int>(field)));
}

}  // namespace vx
