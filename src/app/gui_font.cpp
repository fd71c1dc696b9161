#include "app/gui_font.h"

#include <QApplication>
#include <QStringList>
#include <QStyleFactory>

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
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
}

}  // namespace vx
