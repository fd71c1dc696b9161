#pragma once

#include <string>
#include <string_view>

namespace vx {

// The main window's controls, by name (several have no numeric id of their own).
enum class Control {
    TitleFrame,
    ScopeFrame,
    GraphFrame,
    StartButton,
    ReStartButton,
    StopButton,
    GraphScrollBar,
    MinuteFrame,
    MinuteCountLine,
    MinuteListFrame,
    MinuteListPanel,
    MinuteHistoryBox,
    FixedCountFrame,
    IntervalLine,
    RunListFrame,
    RunListPanel,
    RunHistoryBox,
    LogNameLine,
    LogLabel,
    ConditionsFrame,
    ToneRadio,
    PulseRadio,
    FactorEdit,
    TargetCountCombo,
    ZoomInButton,
    ZoomOutButton,
    Count
};

enum class MessageIcon { Error, Warning, Information };

// Areas of the window whose retained images changed and need a repaint.
enum class RepaintArea { Scope, ScopeMarker, Graph, Window };

// What the status line below the panels shows, one field each.
enum class StatusField {
    Input,
    LostSamples,
    LogWrite,
    Settings,
    Viewer,
    DataFiles,
    Alarm,
    Broker,
    Counting,
    Tubes,  // --coincidence: the two tubes' last minute and net rate
    Metrics,
    Count
};

inline constexpr int kBlinkTimerId = 500;
inline constexpr int kBlinkPeriodMs = 500;

// The window-system operations the engine relies on. Texts are UTF-8. The Qt window implements
// it; tests use a recorder.
class WindowOps {
  public:
    virtual ~WindowOps() = default;

    // Replaces the whole text of a control (the caption of a frame).
    virtual void SetText(Control control, std::string_view text) = 0;
    // At most `maxChars` characters of a control's text.
    virtual std::string Text(Control control, int maxChars) const = 0;
    virtual void SetEnabled(Control control, bool enabled) = 0;
    virtual void SetChecked(Control control, bool checked) = 0;
    virtual bool IsChecked(Control control) const = 0;
    virtual void SetSelection(Control control, int index) = 0;
    // The selected index of a drop-down list, -1 when none.
    virtual int Selection(Control control) const = 0;
    // A modal message box; returns when it is closed. An empty caption means the default one;
    // `owned` is false only for a box shown without the main window.
    virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                             bool owned) = 0;
    virtual void RequestRepaint(RepaintArea area) = 0;
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;
    // Hands a file to the desktop's viewer; the answer is not used.
    virtual void OpenWithShell(const std::string& path) = 0;
    virtual void ShowStatus(StatusField field, std::string_view text) = 0;
};

}  // namespace vx
