#pragma once

#include "app/gui_queue.h"
#include "present/window_ops.h"

namespace vx {

// The window operations as the engine sees them: every change of a control, box, timer, repaint
// and status field is handed to the GUI thread in order and done there; the counting thread
// never waits for the window. A text or state set again before the GUI thread came to it waits
// once, with its last value; boxes, timers and the viewer each wait as they came. Reads go to
// `target` and are for the GUI thread only (the handlers that read a control back run there).
class QueuedWindowOps final : public WindowOps {
  public:
    QueuedWindowOps(WindowOps& target, GuiQueue& queue) : target_(target), queue_(queue) {}

    void SetText(Control control, std::string_view text) override;
    std::string Text(Control control, int maxChars) const override {
        return target_.Text(control, maxChars);
    }
    void SetEnabled(Control control, bool enabled) override;
    void SetChecked(Control control, bool checked) override;
    bool IsChecked(Control control) const override { return target_.IsChecked(control); }
    void SetSelection(Control control, int index) override;
    int Selection(Control control) const override { return target_.Selection(control); }
    void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                     bool owned) override;
    void RequestRepaint(RepaintArea area) override;
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    void OpenWithShell(const std::string& path) override;
    void ShowStatus(StatusField field, std::string_view text) override;

  private:
    WindowOps& target_;
    GuiQueue& queue_;
};

}  // namespace vx
