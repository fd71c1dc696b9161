/*
 * Builds a dialog that shows an analysis as a picture above a text report and lets the user take
 * or decline the proposed settings. It changes no settings itself: the answer is only the dialog's
 * accepted or rejected result.
 */
#include "app/analysis_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/analysis_plot.h"
#include "analysis/analysis_text.h"
#include "settings/dialog/ui_text.h"

namespace vx {

AnalysisDialog::AnalysisDialog(const SignalAnalysis& analysis, const std::string& heading,
                               QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("AnalysisDialog"));
    setWindowTitle(UiText("信号の解析"));
    auto* layout = new QVBoxLayout(this);

    const Canvas picture = DrawAnalysis(analysis);
    // The canvas holds 0xFFRRGGBB: the layout of Format_RGB32; the copy outlives the canvas.
    const QImage image(reinterpret_cast<const uchar*>(picture.data()), picture.width(),
                       picture.height(), picture.width() * 4, QImage::Format_RGB32);
    auto* plot = new QLabel(this);
    plot->setObjectName(QStringLiteral("AnalysisPlot"));
    plot->setPixmap(QPixmap::fromImage(image.copy()));
    layout->addWidget(plot);

    auto* report = new QPlainTextEdit(this);
    report->setObjectName(QStringLiteral("AnalysisReport"));
    report->setReadOnly(true);
    report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    report->setPlainText(QString::fromStdString(heading + "\n" + AnalysisReport(analysis)));
    // As wide as the picture, so the report never shrinks to less than the plot above it.
    report->setMinimumSize(picture.width(), 260);
    layout->addWidget(report);

    // Without pulses there is nothing to take, so only Close is offered; it has the reject role,
    // and the buttons then cannot accept the dialog.
    auto* buttons =
        new QDialogButtonBox(analysis.pulsesFound ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                  : QDialogButtonBox::Close,
                             this);
    // button() returns null when the box was made with Close alone.
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
        ok->setText(UiText("この設定にする"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace vx
