/*
 * Picks the font the dialogs are drawn in and measures it, so that template rectangles in dialog
 * units scale with the font in use.
 */
#include "settings/dialog/dialog_font.h"

#include <QFontMetrics>

#include "settings/dialog/dialog_template.h"

namespace vx {

QString MappedFontFamily(const QString& templateFamily) {
    if (templateFamily == QString::fromUtf8(kDialogFontFamily)) return QStringLiteral("IPAPGothic");
    if (templateFamily == QString::fromUtf8("ＭＳ ゴシック")) return QStringLiteral("IPAGothic");
    // A family without a mapping passes through unchanged.
    return templateFamily;
}

QFont DialogFont() {
    QFont font(MappedFontFamily(QString::fromUtf8(kDialogFontFamily)));
    font.setPointSize(kDialogFontPoints);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // The width of all 52 letters together evens out the differences of a proportional font.
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {BaseWidthFromAlphabet(alphabet), metrics.height()};
}

}  // namespace vx
