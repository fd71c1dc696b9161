#pragma once

#include "present/panel_texts.h"

namespace vx {

// The panels' texts in the window's language: each of the program's own texts (the defaults)
// through Qt's translation system, so with no translation installed they stay byte for byte.
PanelTexts WindowPanelTexts();

}  // namespace vx
