/*
 * Holds the layouts of the settings dialog, its six pages and the about box as constant tables.
 * The dialogs hand a table to BuildTemplateControls, which gives back the widgets by id, and then
 * wire and fill them through those ids. Positions and sizes are in dialog units and become pixels
 * only through the font's base units. A change of an id here therefore has to be matched in the
 * code that looks the control up.
 */
#include "settings/dialog/dialog_template.h"

namespace vx {

namespace {

using K = TemplateKind;
// Marks the controls that no code looks up, such as fixed labels and group boxes; many entries
// share it, so it can't identify one of them.
constexpr int kNone = kUnaddressedId;

}  // namespace

// SettingsDialog connects these buttons by number: 1 applies and closes, 2 rejects, 1000 applies
// the defaults. They sit at y 162, below the tab control, which ends at 7 + 146 = 153. OK ends at
// 176 + 50 = 226, flush with the tab control's right edge at 7 + 219. OK is listed first and so
// precedes Cancel in the tab order, although it stands to its right.
const DialogTemplate& SettingsMainTemplate() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const DialogTemplate t{
        "SETTINGmain",
        "Setting",
        {0, 0, 233, 183},
        {
            {K::DefaultButton, 1, "OK", "OK", {176, 162, 50, 14}},
            {K::Button, 2, "Cancel", "Cancel", {122, 162, 50, 14}},
            {K::Button, 1000, "DefaultButton", "Default", {7, 162, 51, 14}},
        }};
    return t;
}

// SettingsDialog adds one tab for each entry, so the order here is the order of the tabs. It also
// gathers the controls of these pages and of the main template in one map, where an insert keeps
// the earlier entry of a repeated id. An id that is looked up must therefore be unique across all
// of them, not just within its page.
const std::vector<DialogTemplate>& SettingsPageTemplates() {
    // Entries aren't sorted by position: on the first page the check box at y 83 comes before the
    // radio buttons at y 72, and sorting them would change the tab order.
    static const std::vector<DialogTemplate> pages{
        {"0_INPUT",
         "入力条件",
         {0, 0, 179, 136},
         {
             {K::CheckBox, 1013, "InvertCheck", "極性反転", {32, 83, 63, 15}},
             {K::RadioButton, 1001, "DialogToneRadio", "Tone", {80, 72, 29, 8}},
             {K::RadioButton, 1002, "DialogPulseRadio", "Pulse", {115, 72, 32, 9}},
             {K::Label, kNone, "label", "パルス形状 ：", {32, 72, 42, 11}},
             {K::Label, kNone, "label", "振幅表示倍率　×", {32, 103, 53, 9}},
             {K::DropList, 1014, "ZoomCombo", "", {89, 99, 37, 62}},
             {K::GroupBox, kNone, "group", "入力デバイス選択", {7, 9, 165, 40}},
             {K::GroupBox, kNone, "group", "パルス検出", {7, 55, 165, 64}},
             {K::DropList, 1020, "DeviceCombo", "", {23, 25, 139, 66}},
         }},
        {"1_PULSE",
         "パルス解析",
         {0, 0, 181, 124},
         {
             {K::Label, kNone, "label", "トリガー閾値 ：", {32, 24, 47, 10}},
             {K::Label, kNone, "label", "トリガー遅延時間 ：", {30, 56, 57, 11}},
             {K::Edit, 1004, "ThresholdEdit", "", {89, 22, 34, 13}},
             {K::Label, kNone, "label", "/ 32767", {125, 26, 24, 11}},
             {K::Label, kNone, "label", "mSec", {129, 58, 22, 12}},
             {K::Label, kNone, "label", "不感領域：", {30, 40, 55, 9}},
             {K::DropList, 1009, "DeadTimeCombo", "", {89, 38, 37, 57}},
             {K::Label, kNone, "label", "mSec", {129, 40, 22, 12}},
             {K::DropList, 1010, "TriggerDelayCombo", "", {89, 54, 37, 53}},
             {K::Label, kNone, "label", "DCオフセット：", {31, 99, 46, 10}},
             {K::Edit, 1005, "OffsetEdit", "", {90, 97, 34, 14}},
             {K::Label, kNone, "label", "/ 32767", {126, 101, 24, 11}},
             {K::GroupBox, kNone, "group", "パルス波形解析", {16, 7, 149, 68}},
             {K::GroupBox, kNone, "group", "０レベル調整", {16, 85, 149, 32}},
         }},
        {"2_GEIGER",
         "GM管条件",
         {0, 0, 187, 93},
         {
             {K::Label, kNone, "label", "μSv/h 換算係数 ：", {24, 35, 58, 11}},
             {K::Edit, 1006, "DialogFactorEdit", "", {46, 49, 30, 13}},
             {K::GroupBox, kNone, "group", "カウント -> μSv/h 換算", {11, 17, 157, 63}},
             {K::Label, kNone, "label", "[ CPM / (μSv/h) ]", {81, 52, 69, 10}},
         }},
        {"3_TPC",
         "定確度計測",
         {0, 0, 187, 93},
         {
             {K::DropList, 1016, "DialogTargetCombo", "", {82, 40, 47, 62}},
             {K::Label, 1017, "label", "設定カウント値", {31, 42, 47, 10}},
             {K::GroupBox, kNone, "group", "設定カウント値からμSv/h値を計算", {11, 17, 144, 56}},
         }},
        {"4_OTHER",
         "ログ",
         {0, 0, 216, 141},
         {
             {K::GroupBox, kNone, "group", "ログ保存ファイル情報", {7, 10, 202, 93}},
             {K::CheckBox,
              1008,
              "OpenLogCheck",
              "本ソフト終了後、ログテキストを開く",
              {19, 113, 137, 12}},
             {K::ReadOnlyEdit, 1021, "LogNameField", "", {15, 73, 152, 13}},
             {K::Label, kNone, "label", "ログファイル名：", {15, 61, 57, 10}},
             {K::Label, kNone, "label", "保存フォルダ：", {15, 25, 49, 10}},
             {K::ReadOnlyEdit, 1022, "LogFolderField", "", {15, 37, 186, 13}},
         }},
        {"5_GRAPH",
         "グラフ表示",
         {0, 0, 200, 134},
         {
             {K::GroupBox, kNone, "group", "グラフ項目", {7, 7, 85, 41}},
             {K::RadioButton, 1003, "UnitCpmRadio", "CPM", {24, 86, 37, 8}},
             {K::RadioButton, 1027, "UnitDoseRadio", "μSv/h", {24, 102, 41, 11}},
             {K::DropList, 1024, "CpmScaleCombo", "", {75, 83, 40, 52}},
             {K::GroupBox,
              kNone,
              "group",
              "測定値表示設定 （測定を開始すると設定変更できません）",
              {7, 55, 186, 68}},
             {K::CheckBox, 1025, "MinuteTraceCheck", "CPM", {16, 20, 51, 10}},
             {K::CheckBox, 1026, "FixedTraceCheck", "定確度（CPM換算値）", {16, 34, 71, 8}},
             {K::Label, kNone, "label", "単位", {25, 70, 32, 10}},
             {K::DropList, 1028, "DoseScaleCombo", "", {75, 102, 40, 47}},
             {K::Label, kNone, "label", "フルスケール", {75, 70, 45, 11}},
             {K::Label, kNone, "label", "[cpm]", {120, 88, 27, 11}},
             {K::Label, kNone, "label", "[μSv/h]", {120, 108, 34, 10}},
         }},
    };
    return pages;
}

// AboutBox looks up 1 and 1007 and needs both to be present. Id 1 may recur here because this box
// has a map of its own, apart from the settings dialog's.
const DialogTemplate& AboutBoxTemplate() {
    static const DialogTemplate t{
        "ABOUTBOX",
        "About",
        {0, 0, 125, 75},
        {
            {K::DefaultButton, 1, "OK", "OK", {82, 54, 36, 14}},
            {K::Label, kNone, "label", "Vextrion", {9, 7, 34, 10}},
            {K::Label, kNone, "label", "Version 1.05", {47, 7, 44, 9}},
            {K::Label, kNone, "label", "( Project TQ-0105 )", {16, 20, 81, 10}},
            {K::Label, kNone, "label", "by Pellandor", {9, 57, 63, 9}},
            {K::Icon, 1007, "icon", "", {100, 7, 18, 20}},
            {K::Label, kNone, "label", "www.pellandor.example", {13, 34, 85, 10}},
            {K::Label, kNone, "label", "/tessaquin/", {46, 42, 62, 10}},
        }};
    return t;
}

}  // namespace vx
