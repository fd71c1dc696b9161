/*
 * Builds a fixed-size modal box from its dialog template, then fills in the two things a template
 * can't hold: the icon's picture and the OK button's action.
 */
#include "settings/dialog/about_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include "settings/dialog/dialog_font.h"
#include "settings/dialog/template_widgets.h"
#include "settings/dialog/ui_text.h"

namespace vx {

namespace {

// Must equal the icon's id in AboutBoxTemplate, since controls.at() throws for an id that isn't in
// the map.
constexpr int kIconId = 1007;

}  // namespace

AboutBox::AboutBox(const QIcon& icon, QWidget* parent) : QDialog(parent) {
    const DialogTemplate& t = AboutBoxTemplate();
    setObjectName(QString::fromUtf8(t.name));
    setWindowTitle(UiText(t.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(DialogFont());
    const DialogBaseUnits base = BaseUnitsOf(font());
    setFixedSize(ToPixels(t.size, base).size());

    const std::map<int, QWidget*> controls = BuildTemplateControls(t, this, base);
    if (auto* label = qobject_cast<QLabel*>(controls.at(kIconId))) {
        const QIcon shown = icon.isNull() ? QApplication::windowIcon() : icon;
        // The picture is at most 32 by 32 pixels, and smaller where the label is smaller.
        label->setPixmap(shown.pixmap(label->size().boundedTo(QSize(32, 32))));
    }
    if (auto* ok = qobject_cast<QAbstractButton*>(controls.at(1))) {
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
        ok->setFocus();
    }
}

}  // namespace vx
