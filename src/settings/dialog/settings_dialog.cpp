/*
 * Builds the settings dialog from its templates and serves as the view that the dialog steps read
 * and write. The constructor gathers the widgets by id, lets InitDialogPages fill them, and then
 * connects the buttons. Clicks go to the step functions, which get back to the widgets through the
 * accessors below. Those steps run inside host_.WithMeter, so code that touches the meter belongs
 * there too.
 */
#include "settings/dialog/settings_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "settings/dialog/dialog_font.h"
#include "settings/dialog/template_widgets.h"
#include "settings/dialog/ui_text.h"
#include "settings/settings_dialog_steps.h"

namespace vx {

namespace {

QString Utf8(std::string_view text) {
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SettingsDialog::SettingsDialog(Meter& meter, DialogHost& host, QWidget* parent)
    : QDialog(parent), meter_(meter), host_(host) {
    const DialogTemplate& main = SettingsMainTemplate();
    setObjectName(QString::fromUtf8(main.name));
    setWindowTitle(UiText(main.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(DialogFont());
    const DialogBaseUnits base = BaseUnitsOf(font());
    setFixedSize(ToPixels(main.size, base).size());

    // The tab control first, so that the buttons follow it in the tab order.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SettingsTab"));
    tabs_->setProperty("controlId", kSettingsTabId);
    tabs_->setGeometry(ToPixels(kSettingsTabRect, base));
    // Narrow tabs, as the platform's own tab control draws them, so all six fit in one row.
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 4px; }"));
    for (const DialogTemplate& page : SettingsPageTemplates()) {
        auto* widget = new QWidget;
        widget->setObjectName(QString::fromUtf8(page.name));
        const std::map<int, QWidget*> made = BuildTemplateControls(page, widget, base);
        // Ids are shared by all pages, and insert ignores one that is already in the map.
        controls_.insert(made.begin(), made.end());
        tabs_->addTab(widget, UiText(page.caption));
    }
    const std::map<int, QWidget*> buttons = BuildTemplateControls(main, this, base);
    controls_.insert(buttons.begin(), buttons.end());
    tabs_->setCurrentIndex(0);

    // The steps find widgets through controls_, so this has to wait until the pages and the
    // buttons are in it.
    host_.WithMeter([this] { InitDialogPages(meter_, host_, *this); });

    const auto shape = [this](DialogControl radio, PulseShape s) {
        // Qt emits clicked for the user's clicks but not for setChecked, so setting a radio button
        // from code doesn't come back here.
        connect(button(static_cast<int>(radio)), &QAbstractButton::clicked, this,
                [this, s] { host_.WithMeter([&] { OnShapeChosen(meter_, *this, s); }); });
    };
    shape(DialogControl::DialogToneRadio, PulseShape::Tone);
    shape(DialogControl::DialogPulseRadio, PulseShape::Pulse);
    connect(button(1), &QAbstractButton::clicked, this, [this] { OnOk(); });
    // Cancel closes the dialog without running ApplyDialogOk.
    connect(button(2), &QAbstractButton::clicked, this, &QDialog::reject);
    connect(button(1000), &QAbstractButton::clicked, this,
            [this] { host_.WithMeter([this] { ApplyDialogDefault(meter_, *this); }); });
}

// Gives null for an id that has no widget; the accessors below then do nothing or return an empty
// value.
QWidget* SettingsDialog::control(DialogControl id) const {
    const auto it = controls_.find(static_cast<int>(id));
    return it == controls_.end() ? nullptr : it->second;
}

QAbstractButton* SettingsDialog::button(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : qobject_cast<QAbstractButton*>(it->second);
}

void SettingsDialog::OnOk() {
    // Applied before accept(), so the settings are in place when the dialog closes.
    host_.WithMeter([this] { ApplyDialogOk(meter_, host_, *this); });
    accept();
}

void SettingsDialog::SetText(DialogControl c, std::string_view text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control(c))) edit->setText(Utf8(text));
}

std::string SettingsDialog::Text(DialogControl c) const {
    if (auto* edit = qobject_cast<QLineEdit*>(control(c))) return edit->text().toStdString();
    return {};
}

void SettingsDialog::SetChecked(DialogControl c, bool checked) {
    if (auto* b = qobject_cast<QAbstractButton*>(control(c))) b->setChecked(checked);
}

bool SettingsDialog::IsChecked(DialogControl c) const {
    auto* b = qobject_cast<QAbstractButton*>(control(c));
    return b && b->isChecked();
}

void SettingsDialog::SetEntries(DialogControl c, const std::vector<std::string>& entries) {
    auto* combo = qobject_cast<QComboBox*>(control(c));
    if (!combo) return;
    combo->clear();
    for (const std::string& e : entries) combo->addItem(UiText(e));
    // Qt selects the first entry added to an empty combo box; this undoes it, so nothing is
    // selected until SetSelection.
    combo->setCurrentIndex(-1);
}

void SettingsDialog::SetSelection(DialogControl c, int index) {
    auto* combo = qobject_cast<QComboBox*>(control(c));
    if (!combo) return;
    // An index outside the list clears the selection: with 6 entries, 0 to 5 select and 6 becomes
    // -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int SettingsDialog::Selection(DialogControl c) const {
    auto* combo = qobject_cast<QComboBox*>(control(c));
    // -1 stands both for no selection and for a control that isn't a combo box.
    return combo ? combo->currentIndex() : -1;
}

void SettingsDialog::SetEnabled(DialogControl c, bool enabled) {
    if (QWidget* w = control(c)) w->setEnabled(enabled);
}

}  // namespace vx
