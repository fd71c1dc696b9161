/*
 * Stands in for a real window in tests: calls made through WindowOps land in plain public members
 * that a test reads afterwards. Control state sits in an array reached through at(), message
 * boxes, repaints and shell opens are appended in call order, and timers and status lines are maps
 * that keep the latest value for a key. WindowNotices turns a window into a log notice sink, so
 * notices can end up in the same records.
 */
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "log/log_writer.h"
#include "present/window_ops.h"

namespace vx::test {

struct MessageRecord {
    std::string text;
    std::string caption;
    MessageIcon icon;
    bool owned;
};

// Records every window operation and keeps the current state of each control.
class RecordingWindow : public WindowOps {
  public:
    struct ControlState {
        std::string text;
        bool enabled = true;
        bool checked = false;
        // Starts at -1, so a control that was never set reads differently from one set to index 0.
        int selection = -1;
        // Counts a SetText even when the text is unchanged, so a test can spot needless writes.
        int textSets = 0;
    };

    void SetText(Control c, std::string_view text) override;
    std::string Text(Control c, int maxChars) const override;
    void SetEnabled(Control c, bool enabled) override { at(c).enabled = enabled; }
    void SetChecked(Control c, bool checked) override { at(c).checked = checked; }
    bool IsChecked(Control c) const override { return at(c).checked; }
    void SetSelection(Control c, int index) override { at(c).selection = index; }
    int Selection(Control c) const override { return at(c).selection; }
    void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                     bool owned) override;
    void RequestRepaint(RepaintArea area) override { repaints.push_back(area); }
    void StartTimer(int id, int periodMs) override { timers[id] = periodMs; }
    // Erasing an unknown id does nothing, so the map holds the timers started and not yet stopped.
    void StopTimer(int id) override { timers.erase(id); }
    void OpenWithShell(const std::string& path) override { shellOpened.push_back(path); }
    void ShowStatus(StatusField field, std::string_view text) override {
        status[field] = std::string(text);
    }

    const std::string& text(Control c) const { return at(c).text; }
    // The index is not checked: c must be below Control::Count.
    ControlState& at(Control c) { return controls[static_cast<size_t>(c)]; }
    const ControlState& at(Control c) const { return controls[static_cast<size_t>(c)]; }

    std::array<ControlState, static_cast<size_t>(Control::Count)> controls{};
    std::vector<MessageRecord> messages;
    std::vector<RepaintArea> repaints;
    std::map<int, int> timers;
    std::vector<std::string> shellOpened;
    std::map<StatusField, std::string> status;
};

// A log writer's notices shown at once: the status line, and the message box when there is one.
inline LogNoticeSink WindowNotices(WindowOps& window) {
    // The sink keeps a reference, so the window must outlive it.
    return [&window](const LogNotice& n) {
        window.ShowStatus(StatusField::LogWrite, n.status);
        if (!n.message.empty()) window.ShowMessage(n.message, "", MessageIcon::Warning, true);
    };
}

}  // namespace vx::test
