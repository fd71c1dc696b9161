#pragma once

#include <QFont>

namespace vx {

// The controls' font: IPA PGothic, which also stands in for "ＭＳ Ｐゴシック" (the dialogs'
// font) once InstallGuiLook has run.
QFont GuiFont();

// The application's look: the font substitutes, the classic Windows style, whose frames draw
// only their outline, so the scope and the graph show their own pixels, and menu bars in windows.
void InstallGuiLook();

}  // namespace vx
