/*
 * Lays out the main window as plain data: one row per child control, with its kind, first text,
 * command id and client rectangle. Rows that hug the scope or the graph are mostly placed by the
 * display layout's constants and follow when those change; the rest are fixed pixels. DefOf
 * searches the same rows, so a lookup and a pass over the table see the same values.
 */
#include "app/control_table.h"

namespace vx {

namespace {

// The scope and graph views the frames, the trackbar and the zoom buttons are placed around.
constexpr int kScopeW = kScopeWidth, kScopeH = kScopeHeight;
constexpr int kGraphX = kGraphViewX, kGraphY = kGraphViewY, kGraphW = kGraphViewWidth;

using K = ControlKind;
// Several labels share this value, so it can't single out a row: DefOf(Control::Count) gives the
// first of them.
constexpr Control kNone = Control::Count;

}  // namespace

// A frame stands before the controls inside it, or it would lie on top of them. The zoom-out
// button's top is kScopeY + kScopeH - 12 and its height 12, so it ends level with the scope; both
// zoom buttons end at kScopeX + kScopeW + 18, 2 pixels inside ScopeFrame's right edge.
const std::array<ControlDef, kControlCount> kControlTable = {{
    {Control::TitleFrame, K::GroupBox, " Geiger Muller Counter", 200, 5, 0, 754, 386},
    {Control::ScopeFrame, K::GroupBox, "", 0, kScopeX - 2, kScopeY - 8, kScopeW + 22, kScopeH + 10},
    {Control::GraphFrame, K::GroupBox, "[μSv/h]", 0, 10, 120, 388, 260},
    {Control::StartButton, K::PushButton, "Start", kIdStart, 20, 390, 75, 30},
    {Control::ReStartButton, K::PushButton, "ReStart", kIdReStart, 115, 390, 75, 30},
    {Control::StopButton, K::PushButton, "Stop", kIdStop, 675, 390, 75, 30},
    {Control::GraphScrollBar, K::Trackbar, "", kIdGraphScroll, kGraphX - 6, kGraphY + 223,
     kGraphW + 12, 20},
    {Control::MinuteFrame, K::GroupBox, " ＣＰＭ計測", 201, 401, 12, 162, 247},
    {Control::MinuteCountLine, K::BorderedText, "  -", 20, 409, 32, 145, 15},
    {Control::MinuteListFrame, K::GroupBox, "min.  CPM   μSv/hr ", 202, 409, 52, 145, 200},
    {Control::MinuteListPanel, K::StaticText, "", 23, 424, 72, 125, 178},
    {Control::MinuteHistoryBox, K::MultiLineEdit, "", 22, 402, 268, 160, 110},
    {Control::FixedCountFrame, K::GroupBox, " 定確度計測：(総平均)-μSv/h ", 203, 566, 12, 187, 247},
    {Control::IntervalLine, K::BorderedText, "  -", 21, 574, 32, 172, 15},
    {Control::RunListFrame, K::GroupBox, "  [sec]    ( CPM )  μSv/hr ", 204, 574, 52, 172, 200},
    {Control::RunListPanel, K::StaticText, "", 25, 586, 72, 152, 170},
    {Control::RunHistoryBox, K::MultiLineEdit, "", 26, 566, 268, 187, 110},
    {Control::LogNameLine, K::BorderedText, "", 0, 505, 405, 150, 14},
    {Control::LogLabel, K::RightText, "Log File :", 0, 440, 406, 60, 18},
    {Control::ConditionsFrame, K::GroupBox, "条件設定", 0, 214, 17, 184, 101},
    {kNone, K::StaticText, "パルス形状：", 0, 224, 35, 70, 10},
    {Control::ToneRadio, K::RadioButton, "Tone", kIdToneRadio, 289, 35, 50, 10},
    {Control::PulseRadio, K::RadioButton, "Pulse", kIdPulseRadio, 344, 35, 50, 10},
    {kNone, K::StaticText, "GM管換算係数 ：", 0, 224, 54, 90, 12},
    {kNone, K::StaticText, "[ CPM / (μSv/h) ]", 0, 294, 74, 100, 12},
    {Control::FactorEdit, K::FactorLineEdit, "0", kIdFactorEdit, 247, 69, 40, 20},
    {kNone, K::StaticText, "定確度ｶｳﾝﾄ値 ：", 0, 224, 98, 87, 12},
    {Control::TargetCountCombo, K::DropDownList, "", kIdTargetCount, 324, 93, 65,
     kTargetCountListHeight},
    {Control::ZoomInButton, K::PushButton, "+", kIdZoomIn, kScopeX + kScopeW + 3, kScopeY, 15, 12},
    {Control::ZoomOutButton, K::PushButton, "-", kIdZoomOut, kScopeX + kScopeW + 3,
     kScopeY + kScopeH - 12, 15, 12},
}};

const ControlDef& DefOf(Control control) {
    for (const ControlDef& d : kControlTable)
        if (d.control == control) return d;
    // Reached only for a control without a row; the title frame's row keeps the returned reference
    // valid.
    return kControlTable[0];
}

}  // namespace vx
