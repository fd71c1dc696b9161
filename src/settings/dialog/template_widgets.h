#pragma once

#include <QWidget>
#include <map>

#include "settings/dialog/dialog_template.h"

namespace vx {

// Creates the controls of `t` on `parent`, placed in pixels for `base`, in template order; group
// boxes go beneath the controls they frame. Returns the addressed controls by id.
std::map<int, QWidget*> BuildTemplateControls(const DialogTemplate& t, QWidget* parent,
                                              const DialogBaseUnits& base);

QRect ToPixels(const UnitRect& r, const DialogBaseUnits& base);

}  // namespace vx
