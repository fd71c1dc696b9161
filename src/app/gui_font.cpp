#include "app/gui_font.h"

#include <QApplication>
#include <QStringList>

#include "app/window_style.h"

namespace vx {

namespace {

const QString kGothic = QStringLiteral("IPAPGothic");
constexpr int kGuiFontPixels = 11;

}  // namespace

QFont GuiFont() {
    QFont font(kGothic);
    font.setPixelSize(kGuiFontPixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void InstallGuiLook() {
    const QStringList gothic = {kGothic, QStringLiteral("IPA Pゴシック"),
                                QStringLiteral("IPAGothic")};
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"), gothic);
    // The menu bar stays in the window: asking for a desktop's global menu waits on the session
    // bus (or its failed autolaunch) before the window can map.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    if (QStyle* style = MakeWindowStyle()) QApplication::setStyle(style);
}

}  // namespace vx
