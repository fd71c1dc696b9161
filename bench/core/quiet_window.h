#pragma once

#include <string>
#include <string_view>

#include "present/window_ops.h"

namespace vx::bench {

// A window that takes every operation and does nothing, so a benchmark times the engine alone.
class QuietWindow : public WindowOps {
  public:
    void SetText(Control, std::string_view) override {}
    std::string Text(Control, int) const override { return {}; }
    void SetEnabled(Control, bool) override {}
    void SetChecked(Control, bool) override {}
    bool IsChecked(Control) const override { return false; }
    void SetSelection(Control, int) override {}
    int Selection(Control) const override { return -1; }
    void ShowMessage(std::string_view, std::string_view, MessageIcon, bool) override {}
    void RequestRepaint(RepaintArea) override {}
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
    void OpenWithShell(const std::string&) override {}
    void ShowStatus(StatusField, std::string_view) override {}
};

}  // namespace vx::bench
