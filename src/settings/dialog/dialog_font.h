#pragma once

#include <QFont>
#include <QString>

#include "settings/dialog_units.h"

namespace vx {

// The templates' font with its family mapped to one this machine has ("ＭＳ Ｐゴシック" becomes
// "IPAPGothic", the same proportional Gothic design).
QString MappedFontFamily(const QString& templateFamily);
QFont DialogFont();

// The font's base units, from which dialog units become pixels.
DialogBaseUnits BaseUnitsOf(const QFont& font);

}  // namespace vx
