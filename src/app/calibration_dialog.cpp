/*
 * Asks which energy belongs to a peak at a given channel, typed in or picked from known gamma
 * lines. The constructor wires the list to the energy field, and Point() pairs that field's value
 * with the channel. Forgetting the earlier points also ends in accept(), so an accepted result
 * alone does not mean that a new point was given.
 */
#include "app/calibration_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "spectrum/gamma_lines.h"

namespace vx {

CalibrationDialog::CalibrationDialog(double channel, const std::vector<CalibrationPoint>& points,
                                     QWidget* owner)
    : QDialog(owner), channel_(channel) {
    setObjectName(QStringLiteral("CalibrationDialog"));
    setWindowTitle(QStringLiteral("Energy calibration"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Peak at channel"),
                 new QLabel(QString::number(channel, 'f', 2), this));
    auto* lines = new QComboBox(this);
    lines->setObjectName(QStringLiteral("KnownLine"));
    lines->addItem(QStringLiteral("(type the energy)"), 0.0);
    for (const GammaLine& l : WellKnownLines())
        lines->addItem(QStringLiteral("%1 %2 keV").arg(l.nuclide).arg(l.energyKeV), l.energyKeV);
    form->addRow(QStringLiteral("Known line"), lines);
    energy_ = new QDoubleSpinBox(this);
    energy_->setObjectName(QStringLiteral("Energy"));
    energy_->setRange(1.0, 20000.0);
    // The spin box rounds to its decimals, so a picked line's energy also ends up with one.
    energy_->setDecimals(1);
    energy_->setSuffix(QStringLiteral(" keV"));
    energy_->setValue(661.7);
    form->addRow(QStringLiteral("Energy"), energy_);
    connect(lines, &QComboBox::currentIndexChanged, this, [this, lines](int i) {
        // Entry 0 is the prompt to type; going back to it keeps the energy already there.
        if (i > 0) energy_->setValue(lines->itemData(i).toDouble());
    });
    QString given;
    for (const CalibrationPoint& p : points)
        given += QStringLiteral("ch %1 = %2 keV\n").arg(p.channel, 0, 'f', 2).arg(p.energyKeV);
    form->addRow(QStringLiteral("Points so far"),
                 new QLabel(given.isEmpty() ? QStringLiteral("none") : given.trimmed(), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The reset role triggers neither accepted nor rejected, so this button needs its own
    // connection.
    QPushButton* forget =
        buttons->addButton(QStringLiteral("Forget the points"), QDialogButtonBox::ResetRole);
    forget->setObjectName(QStringLiteral("ForgetPoints"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(forget, &QPushButton::clicked, this, [this] {
        // Set before accept() so that the flag is in place when the dialog reports its result.
        forget_ = true;
        accept();
    });
    form->addRow(buttons);
}

CalibrationPoint CalibrationDialog::Point() const {
    return {channel_, energy_->value()};
}

}  // namespace vx
