#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/main_controls.h"
#include "app/window_services.h"
#include "present/window_ops.h"

class QLabel;
class QTimer;
class QWidget;

namespace vx {

// The window-system operations over the main window's Qt controls. Message boxes and the viewer
// go through the injected services; repaint requests and timer ticks go to the callbacks.
class QtWindowOps final : public WindowOps {
  public:
    struct Hooks {
        std::function<void(int id)> onTimer;         // a tick of timer `id`
        std::function<void(RepaintArea)> onRepaint;  // a retained image changed
    };

    QtWindowOps(QWidget* owner, const MainControls& controls, QLabel* statusLine,
                MessagePresenter& messages, FileViewer& viewer, Hooks hooks);
    ~QtWindowOps() override;

    void SetText(Control control, std::string_view text) override;
    std::string Text(Control control, int maxChars) const override;
    void SetEnabled(Control control, bool enabled) override;
    void SetChecked(Control control, bool checked) override;
    bool IsChecked(Control control) const override;
    void SetSelection(Control control, int index) override;
    int Selection(Control control) const override;
    void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                     bool owned) override;
    void RequestRepaint(RepaintArea area) override;
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    void OpenWithShell(const std::string& path) override;
    void ShowStatus(StatusField field, std::string_view text) override;

    // The period of a running timer, -1 when it does not run.
    int TimerPeriod(int id) const;

    // Open message boxes (they run nested event loops).
    int OpenMessageBoxes() const { return openBoxes_; }

  private:
    QWidget* owner_;
    const MainControls& controls_;
    QLabel* statusLine_;
    MessagePresenter& messages_;
    FileViewer& viewer_;
    Hooks hooks_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    std::map<StatusField, std::string> status_;
    int openBoxes_ = 0;
};

}  // namespace vx
