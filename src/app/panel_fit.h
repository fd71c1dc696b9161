#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/main_controls.h"
#include "present/panel_texts.h"

class QFont;
class QWidget;

namespace vx {

// The widest lines each panel control is given: the window's panel texts filled with the largest
// values a measurement puts there (9999 counts a minute, 999.99 s a run, doses to 99 µSv/h, a
// device tag of 8 wide letters). The Scale-over advice is a sentence that wraps, as it always did.
std::vector<std::pair<Control, std::vector<std::string>>> WidestPanelLines(const PanelTexts& t);

// The width a control gives its text: a label inside its frame, an edit's text area beside its
// scroll bar, a frame's caption between its indent and the frame's right edge.
int TextRoom(const QWidget& control);

// `base`, made smaller a pixel at a time (to 8 px at least) until every line fits in `room`.
QFont FittingFont(const QFont& base, const std::vector<std::string>& lines, int room);

// Gives each panel control the largest font its widest lines fit in.
void FitPanelFonts(const MainControls& controls, const PanelTexts& texts);

}  // namespace vx
