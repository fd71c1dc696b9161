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

#include "settings/dialog/ui_text.h"

namespace vx {

namespace {

constexpr int kCaptionMargin = 16;    // a frame's caption indent and the line left after it
constexpr int kFrameClearance = 2;    // between a text and the frame around it
constexpr double kShrinkStep = 0.25;  // points
constexpr double kSmallestScale = 0.8;
constexpr int kNoLimit = 1 << 20;  // pixels

QWidget* Create(const TemplateControl& c, QWidget* parent) {
    const QString text = UiText(c.text);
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

bool IsText(TemplateKind kind) {
    return kind == TemplateKind::Label || kind == TemplateKind::CheckBox ||
           kind == TemplateKind::RadioButton;
}

// What a control's text needs: a frame's caption with its indent and a bit of the line beyond,
// any other text as its size hint.
int TextNeed(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->fontMetrics().horizontalAdvance(g->title()) + kCaptionMargin;
    return w->sizeHint().width();
}

// The last pixel column a text at `w` may reach: short of the next control on its row and
// inside the frame it starts in.
int TextRoomRight(QWidget* w, const std::vector<QWidget*>& all) {
    const QRect at = w->geometry();
    int right = kNoLimit;
    for (QWidget* other : all) {
        if (other == w) continue;
        const QRect o = other->geometry();
        if (qobject_cast<QGroupBox*>(other)) {
            if (o.contains(at.topLeft())) right = std::min(right, o.right() - kFrameClearance);
        } else if (o.left() > at.left() && o.top() <= at.bottom() && o.bottom() >= at.top()) {
            right = std::min(right, o.left() - 1);
        }
    }
    return right;
}

// The substitute font sets Japanese wider than the template's own did: a text that would run
// under its neighbour or out of its frame is set a little smaller rather than cut.
void Shrink(QWidget* w, int room) {
    QFont font = w->font();
    const double smallest = font.pointSizeF() * kSmallestScale;
    for (double size = font.pointSizeF() - kShrinkStep; size >= smallest && TextNeed(w) > room;
         size -= kShrinkStep) {
        font.setPointSizeF(size);
        w->setFont(font);
    }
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
    std::vector<QWidget*> made;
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
        if (IsText(c.kind)) rect.setWidth(std::max(rect.width(), w->sizeHint().width()));
        w->setGeometry(rect);
        made.push_back(w);
        if (c.kind == TemplateKind::GroupBox) groups.push_back(w);
        if (previous && w->focusPolicy() != Qt::NoFocus) QWidget::setTabOrder(previous, w);
        if (w->focusPolicy() != Qt::NoFocus) previous = w;
        if (c.id != kUnaddressedId) addressed[c.id] = w;
    }
    for (QWidget* g : groups) Shrink(g, g->width());
    for (size_t i = 0; i < made.size(); ++i) {
        if (!IsText(t.controls[i].kind)) continue;
        QWidget* w = made[i];
        const QRect at = w->geometry();
        const int room = TextRoomRight(w, made) - at.left() + 1;
        Shrink(w, room);
        const int templateWidth = ToPixels(t.controls[i].rect, base).width();
        w->resize(std::max(templateWidth, std::min(w->sizeHint().width(), room)), at.height());
    }
    // Frames are drawn beneath, and must not take the clicks meant for the controls inside.
    for (QWidget* g : groups) g->lower();
    return addressed;
}

}  // namespace vx
