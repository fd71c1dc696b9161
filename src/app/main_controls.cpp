/*
 * Builds the main window's child widgets from kControlTable and turns their signals into calls of
 * two handlers. CreateMainControls walks the table, MakeControl picks the widget for each kind and
 * connects it with the row's id and a notification code, and the result is filed by row and, where
 * the row has one, by name. The connections hold copies of the handlers, so the caller's own may
 * go away.
 */
#include "app/main_controls.h"

#include "app/frame_box.h"
#include "settings/dialog/ui_text.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace vx {

namespace {

QString Utf8(std::string_view text) {
    return UiText(text);
}

// Serves the three label kinds. For BorderedText the alignment set first is replaced by one
// centred vertically within the frame.
QLabel* MakeLabel(QWidget* parent, const ControlDef& d, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    // A panel line that does not fit is cut at the right edge rather than broken in a number.
    label->setWordWrap(false);
    label->setAlignment(d.kind == ControlKind::RightText ? Qt::AlignRight | Qt::AlignTop
                                                         : Qt::AlignLeft | Qt::AlignTop);
    if (d.kind == ControlKind::BorderedText) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    label->setText(Utf8(d.text));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Each control gets its font before its text, so no text is laid out in the default font first.
QWidget* MakeControl(QWidget* parent, const ControlDef& d, const QFont& font,
                     const CommandHandler& onCommand, const ScrollHandler& onScroll) {
    // Copied so that the lambdas below hold a plain number and not a reference to the table row.
    const int id = d.id;
    switch (d.kind) {
        case ControlKind::GroupBox: {
            auto* box = new FrameBox(QString(), parent);
            box->setFont(font);
            box->setTitle(Utf8(d.text));
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            return box;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(parent);
            button->setFont(font);
            button->setText(Utf8(d.text));
            button->setAutoDefault(false);
            // Tab reaches the button, but a click leaves the keyboard focus where it was, for
            // instance in an edit.
            button->setFocusPolicy(Qt::TabFocus);
            // With parent as the context, the connection ends when either the button or the client
            // goes away.
            QObject::connect(button, &QPushButton::clicked, parent,
                             [onCommand, id] { onCommand(id, kNotifyClicked); });
            return button;
        }
        case ControlKind::StaticText:
        case ControlKind::BorderedText:
        case ControlKind::RightText:
            return MakeLabel(parent, d, font);
        case ControlKind::MultiLineEdit: {
            auto* edit = new QPlainTextEdit(parent);
            edit->setFont(font);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Lines wrap at the widget's width, so there is nothing to scroll to sideways.
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit->setPlainText(Utf8(d.text));
            return edit;
        }
        case ControlKind::FactorLineEdit: {
            auto* edit = new QLineEdit(parent);
            edit->setFont(font);
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            edit->setText(Utf8(d.text));
            // Programmatic changes report themselves through the window layer.
            QObject::connect(edit, &QLineEdit::textEdited, parent,
                             [onCommand, id] { onCommand(id, kNotifyEditUpdate); });
            return edit;
        }
        case ControlKind::DropDownList: {
            auto* combo = new QComboBox(parent);
            combo->setFont(font);
            combo->setEditable(false);
            // Filled from the bottom up, each item inserted at the top.
            for (auto it = kTargetCountItems.rbegin(); it != kTargetCountItems.rend(); ++it)
                combo->insertItem(0, Utf8(*it));
            combo->setMaxVisibleItems(static_cast<int>(kTargetCountItems.size()));
            // Set after the filling: each insertion at the top pushes the current entry one place
            // down and its index along with it.
            combo->setCurrentIndex(kTargetCountInitialIndex);
            QObject::connect(combo, &QComboBox::activated, parent,
                             [onCommand, id] { onCommand(id, kNotifySelChange); });
            return combo;
        }
        case ControlKind::RadioButton: {
            // Radio buttons of one parent exclude each other in Qt, so choosing one clears the
            // others without code here.
            auto* radio = new QRadioButton(parent);
            radio->setFont(font);
            radio->setText(Utf8(d.text));
            // clicked follows the user only; a setChecked from code sends no command.
            QObject::connect(radio, &QRadioButton::clicked, parent,
                             [onCommand, id] { onCommand(id, kNotifyClicked); });
            return radio;
        }
        case ControlKind::Trackbar: {
            auto* slider = new QSlider(Qt::Horizontal, parent);
            slider->setTickPosition(QSlider::NoTicks);
            // A dragged position reaches onScroll in this same range, 0 to kGraphScrollMax.
            slider->setRange(0, kGraphScrollMax);
            // Only the thumb drag scrolls the view; clicks beside it and keys move the thumb alone.
            QObject::connect(slider, &QSlider::sliderMoved, parent,
                             [onScroll](int position) { onScroll(position); });
            return slider;
        }
    }
    // CreateMainControls uses the result unchecked, so a kind added to the table needs its own
    // case above.
    return nullptr;
}

}  // namespace

MainControls CreateMainControls(QWidget* client, const QFont& font, const CommandHandler& onCommand,
                                const ScrollHandler& onScroll) {
    MainControls controls;
    // The order matters: Qt stacks later siblings above earlier ones and takes the Tab order from
    // it.
    for (size_t row = 0; row < kControlTable.size(); ++row) {
        const ControlDef& d = kControlTable[row];
        QWidget* w = MakeControl(client, d, font, onCommand, onScroll);
        // A drop-down list is 20 pixels high whatever height its row gives.
        w->setGeometry(d.x, d.y, d.w, d.kind == ControlKind::DropDownList ? 20 : d.h);
        w->setProperty("controlId", d.id);
        // Object names count from 1 while the array counts from 0: rows[0] is "row1".
        w->setObjectName(QStringLiteral("row%1").arg(row + 1));
        w->show();
        controls.rows[row] = w;
        // Control::Count marks a row without a name. It is also the size of named, so storing
        // under it would write past the end.
        if (d.control != Control::Count) controls.named[static_cast<size_t>(d.control)] = w;
    }
    return controls;
}

}  // namespace vx
