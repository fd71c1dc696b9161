#pragma once

#include <vector>

#include "settings/dialog_units.h"

namespace vx {

enum class TemplateKind {
    DefaultButton,
    Button,
    CheckBox,
    RadioButton,
    Label,
    GroupBox,
    DropList,
    Edit,
    ReadOnlyEdit,
    Icon,
};

inline constexpr int kUnaddressedId = 65535;

// One control of a dialog template, in template order (also the tab order).
struct TemplateControl {
    TemplateKind kind;
    int id;
    const char* name;  // the object name the widget gets
    const char* text;
    UnitRect rect;  // dialog units; a drop-down list's height includes its opened list
};

struct DialogTemplate {
    const char* name;
    const char* caption;
    UnitRect size;
    std::vector<TemplateControl> controls;
};

inline constexpr const char* kDialogFontFamily = "ＭＳ Ｐゴシック";
inline constexpr int kDialogFontPoints = 9;

// "SETTINGmain" with its buttons; the tab control's rectangle.
const DialogTemplate& SettingsMainTemplate();
inline constexpr UnitRect kSettingsTabRect{7, 7, 219, 146};
inline constexpr int kSettingsTabId = 1019;

// The six pages, tab index order, and their tab captions.
const std::vector<DialogTemplate>& SettingsPageTemplates();

const DialogTemplate& AboutBoxTemplate();

}  // namespace vx
