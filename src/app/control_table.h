#pragma once

#include <array>
#include <string_view>

#include "display/layout.h"
#include "present/window_ops.h"

namespace vx {

enum class ControlKind {
    GroupBox,
    PushButton,
    StaticText,
    BorderedText,    // static text with a border
    RightText,       // static text, right-aligned
    MultiLineEdit,   // multi-line, vertical scroll bar, border
    FactorLineEdit,  // single-line, right-aligned, dialog frame
    DropDownList,
    RadioButton,
    Trackbar,
};

// One child control of the main window: client pixels, and the id its notifications carry
// (0 for none). `control` is Control::Count for the plain labels nobody addresses.
struct ControlDef {
    Control control;
    ControlKind kind;
    std::string_view text;
    int id;
    int x, y, w, h;
};

inline constexpr int kControlCount = 30;

// The thirty child controls, in the order of creation (which is also their stacking order:
// a later control lies above an earlier one).
extern const std::array<ControlDef, kControlCount> kControlTable;

// The client area the controls were laid out in; the status line goes below it.
inline constexpr int kClientWidth = 762;
inline constexpr int kClientHeight = 431;
inline constexpr int kStatusLineHeight = 20;

inline constexpr int kTargetCountListHeight = 150;

// TargetCountCombo's items from the top, index 0 … 6.
inline constexpr std::array<std::string_view, 7> kTargetCountItems = {"10",  "20",  "50",  "100",
                                                                      "200", "500", "1000"};
inline constexpr int kTargetCountInitialIndex = 3;

inline constexpr std::string_view kWindowCaption = "Vextrion (Tessaquin)";

// Control ids the command handler dispatches on.
enum CommandId : int {
    kIdStart = 1,
    kIdReStart = 2,
    kIdStop = 3,
    kIdGraphScroll = 100,
    kIdToneRadio = 300,
    kIdPulseRadio = 301,
    kIdFactorEdit = 302,
    kIdTargetCount = 303,
    kIdZoomIn = 400,
    kIdZoomOut = 401,
    kIdMenuExit = 40001,
    kIdMenuSetting = 40002,
    kIdMenuAbout = 40003,
    kIdMenuReadme = 40005,
    kIdMenuHistory = 40010,
    kIdMenuOpenLogFolder = 40011,
    kIdMenuAnalyze = 40012,
    kIdMenuAlarmLevels = 40013,
    kIdMenuUploads = 40014,
    kIdMenuTubes = 40015,
    kIdMenuSpectrum = 40016,
};

// Menu 101: a bar of drop-down menus, each item with its command id.
struct MenuItemDef {
    std::string_view menu;
    std::string_view item;
    int id;
};
// The History window, the Spectrum window, the log folder and the two tubes (only with
// --coincidence) are additions to the File menu, before Exit. The signal analysis, the alarm
// levels and the uploads follow Setting in its menu.
inline constexpr std::array<MenuItemDef, 11> kMenuTable = {{
    {"File", "履歴", kIdMenuHistory},
    {"File", "Spectrum...", kIdMenuSpectrum},
    {"File", "ログフォルダを開く", kIdMenuOpenLogFolder},
    {"File", "Two tubes", kIdMenuTubes},
    {"File", "Exit", kIdMenuExit},
    {"Setting", "Setting", kIdMenuSetting},
    {"Setting", "信号を解析...", kIdMenuAnalyze},
    {"Setting", "Alarm levels", kIdMenuAlarmLevels},
    {"Setting", "Uploads", kIdMenuUploads},
    {"Help", "Readme", kIdMenuReadme},
    {"Help", "About", kIdMenuAbout},
}};

// The table row of a named control.
const ControlDef& DefOf(Control control);

}  // namespace vx
