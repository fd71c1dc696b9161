#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "present/window_ops.h"

namespace vx {

// The window operations of a run without a window: control texts and states are kept in memory
// (the engine reads some of them back), message boxes and status changes go to stderr, timers
// and the shell are not needed.
class HeadlessWindow final : public WindowOps {
  public:
    explicit HeadlessWindow(std::FILE* messages = stderr) : messages_(messages) {}

    // Called around a message or a status line, so a progress bar can step aside.
    std::function<void()> beforeMessage;
    std::function<void()> afterMessage;

    void SetText(Control control, std::string_view text) override;
    std::string Text(Control control, int maxChars) const override;
    void SetEnabled(Control control, bool enabled) override { at(control).enabled = enabled; }
    void SetChecked(Control control, bool checked) override { at(control).checked = checked; }
    bool IsChecked(Control control) const override { return at(control).checked; }
    void SetSelection(Control control, int index) override { at(control).selection = index; }
    int Selection(Control control) const override { return at(control).selection; }
    void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                     bool owned) override;
    void RequestRepaint(RepaintArea) override {}
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
    void OpenWithShell(const std::string&) override {}
    void ShowStatus(StatusField field, std::string_view text) override;

    const std::string& text(Control control) const { return at(control).text; }
    bool enabled(Control control) const { return at(control).enabled; }
    int messageCount() const { return messageCount_; }

  private:
    struct ControlState {
        std::string text;
        bool enabled = true;
        bool checked = false;
        int selection = -1;
    };
    ControlState& at(Control c) { return controls_[static_cast<size_t>(c)]; }
    const ControlState& at(Control c) const { return controls_[static_cast<size_t>(c)]; }
    void Write(std::string_view line);

    std::FILE* messages_;
    std::array<ControlState, static_cast<size_t>(Control::Count)> controls_{};
    std::array<std::string, static_cast<size_t>(StatusField::Count)> status_{};
    int messageCount_ = 0;
};

}  // namespace vx
