#include "settings/dialog/template_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <vector>

namespace vx {

namespace {

QWidget* Create(const TemplateControl& c, QWidget* parent) {
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
        case TemplateKind::DefaultButton: {
            auto* button = new QPushButton(text, parent);
            button->setDefault(true);
            return button;
        }
        case TemplateKind::Button: {
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(false);
            return button;
        }
        case TemplateKind::CheckBox:
            return new QCheckBox(text, parent);
        case TemplateKind::RadioButton:
            return new QRadioButton(text, parent);
        case TemplateKind::Label:
            return new QLabel(text, parent);
        case TemplateKind::GroupBox:
            return new QGroupBox(text, parent);
        case TemplateKind::DropList: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(false);
            combo->setMaxVisibleItems(12);
            return combo;
        }
        case TemplateKind::Edit:
        case TemplateKind::ReadOnlyEdit: {
            auto* edit = new QLineEdit(text, parent);
            edit->setReadOnly(c.kind == TemplateKind::ReadOnlyEdit);
            return edit;
        }
        case TemplateKind::Icon:
            return new QLabel(parent);
    }
    return nullptr;
}

}  // namespace

QRect ToPixels(const UnitRect& r, const DialogBaseUnits& base) {
    const UnitRect p = DialogRectToPixels(r, base);
    return {p.x, p.y, p.width, p.height};
}

std::map<int, QWidget*> BuildTemplateControls(const DialogTemplate& t, QWidget* parent,
                                              const DialogBaseUnits& base) {
    std::map<int, QWidget*> addressed;
    std::vector<QWidget*> groups;
    QWidget* previous = nullptr;
    for (const TemplateControl& c : t.controls) {
        QWidget* w = Create(c, parent);
        w->setObjectName(QString::fromUtf8(c.name));
        w->setProperty("controlId", c.id);
        QRect rect = ToPixels(c.rect, base);
        // A drop-down list's template height includes its opened list.
        if (c.kind == TemplateKind::DropList)
            rect.setHeight(std::min(rect.height(), w->sizeHint().height()));
        // The substitute font runs a little wider: a text is never cut off.
        if (c.kind == TemplateKind::Label || c.kind == TemplateKind::CheckBox ||
            c.kind == TemplateKind::RadioButton)
            rect.setWidth(std::max(rect.width(), w->sizeHint().width()));
        w->setGeometry(rect);
        if (c.kind == TemplateKind::GroupBox) groups.push_back(w);
        if (previous && w->focusPolicy() != Qt::NoFocus) QWidget::setTabOrder(previous, w);
        if (w->focusPolicy() != Qt::NoFocus) previous = w;
        if (c.id != kUnaddressedId) addressed[c.id] = w;
    }
    // Frames are drawn beneath, and must not take the clicks meant for the controls inside.
    for (QWidget* g : groups) g->lower();
    return addressed;
}

}  // namespace vx
