/*
 * Shows the spectrum that a worker builds up, together with the calibration, background and region
 * held here. The timer and most of the controls end in Refresh, which copies the worker's state
 * into view_ and redraws everything from that one copy. The peaks it finds travel in the plot's
 * picture, and Pick and InfoText read them back from there, so the picture must be set before the
 * text is made. Calibrating takes two steps: Pick remembers a channel, then Calibrate asks for its
 * energy.
 */
#include "app/spectrum_window.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/calibration_dialog.h"
#include "app/curve_plot.h"
#include "app/spectrum_plot.h"
#include "spectrum/background.h"
#include "spectrum/peak_search.h"
#include "spectrum/spectrum_file.h"

namespace vx {

namespace {

constexpr int kRefreshMs = 500;

const char* StageText(PulseStage s) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // stage added later.
    switch (s) {
        case PulseStage::FindingPolarity:
            return "finding the polarity";
        case PulseStage::LearningShape:
            return "learning the pulse shape";
        case PulseStage::Measuring:
            return "measuring";
    }
    return "";
}

}  // namespace

SpectrumWindow::SpectrumWindow(std::unique_ptr<SampleSource> source, PulseSettings settings,
                               EnergyCalibration calibration, QWidget* parent)
    : QWidget(parent, Qt::Window), calibration_(std::move(calibration)) {
    setObjectName(QStringLiteral("SpectrumWindow"));
    runDialog = [](QDialog& d) { d.exec(); };
    worker_ = std::make_unique<SpectrumWorker>(std::move(source), std::move(settings));
    setWindowTitle(QStringLiteral("Spectrum - ") + QString::fromStdString(worker_->SourceName()));
    BuildLayout();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { Refresh(); });
    timer_->start(kRefreshMs);
    // Fills the window at once rather than after the first timer tick. It needs both the worker
    // and the widgets from BuildLayout, so it comes last.
    Refresh();
}

SpectrumWindow::~SpectrumWindow() = default;

void SpectrumWindow::BuildLayout() {
    auto* column = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    // The action is connected with this window as its context, so the connection ends with the
    // window. The button is returned for the one caller that keeps it.
    const auto button = [&](const char* text, const char* name, auto action) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, action);
        tools->addWidget(b);
        return b;
    };
    log_ = button("Log", "Log", [this] { SetLogarithmic(!logarithmic_); });
    log_->setCheckable(true);
    // plot_ is still null while the buttons are made. The actions capture this and read plot_ only
    // when clicked, after the layout is complete.
    button("Zoom in", "ZoomIn", [this] { plot_->ZoomAt(plot_->plotArea().center().x(), 0.5); });
    button("Show all", "ShowAll", [this] { plot_->ShowAll(); });
    button("Calibrate...", "Calibrate", [this] { Calibrate(); });
    button("Background...", "Background", [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Background spectrum"), {},
                                         QStringLiteral("Spectra (*.n42 *.json *.spe *.csv)"));
        std::string error;
        // An empty path means that the file dialog was cancelled, which leaves both the background
        // and the status line as they were.
        if (!path.isEmpty() && !LoadBackground(path.toStdString(), &error))
            Tell(QString::fromStdString(error));
    });
    button("No ROI", "ClearRoi", [this] {
        roi_.reset();
        Refresh();
    });
    button("Clear", "Clear", [this] {
        worker_->Clear();
        Refresh();
    });
    button("Save...", "Save", [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save the spectrum"), {},
                                         QStringLiteral("Spectra (*.n42 *.json *.spe *.csv)"));
        std::string error;
        if (!path.isEmpty())
            Tell(Save(path.toStdString(), &error) ? QStringLiteral("saved ") + path
                                                  : QString::fromStdString(error));
    });
    tools->addStretch();
    column->addLayout(tools);
    plot_ = new SpectrumPlot(this);
    plot_->onPick = [this](double channel) { Pick(channel); };
    plot_->onRoi = [this](int first, int last) { SetRoi(first, last); };
    column->addWidget(plot_, 1);
    auto* below = new QHBoxLayout;
    shape_ = new CurvePlot(QStringLiteral("Mean pulse shape"), QStringLiteral("us"), this);
    trend_ = new CurvePlot(QStringLiteral("Count rate, cps per 10 s"), QStringLiteral("s"), this);
    pulse_ = new CurvePlot(QStringLiteral("Last pulse"), QStringLiteral("us"), this);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("SpectrumInfo"));
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    info_->setMinimumWidth(300);
    below->addWidget(shape_);
    below->addWidget(pulse_);
    below->addWidget(trend_);
    below->addWidget(info_, 1);
    column->addLayout(below);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("SpectrumStatus"));
    column->addWidget(status_);
    resize(1000, 640);
}

void SpectrumWindow::Tell(const QString& text) {
    status_->setText(text);
}

// Built from the copy on show rather than from the worker, so a saved file and the region's counts
// match what the window displays.
Spectrum SpectrumWindow::CurrentSpectrum() const {
    Spectrum s;
    s.counts = view_.counts;
    s.realSeconds = view_.realSeconds;
    s.liveSeconds = view_.liveSeconds;
    s.calibration = calibration_;
    return s;
}

void SpectrumWindow::Refresh() {
    view_ = worker_->View();
    SpectrumPicture picture;
    picture.logarithmic = logarithmic_;
    picture.calibration = calibration_;
    picture.roi = roi_;
    // Until the pulses are being measured the picture keeps its counts empty, and the plot then
    // shows its waiting text instead of a curve.
    if (view_.stage == PulseStage::Measuring) {
        picture.counts.assign(view_.counts.begin(), view_.counts.end());
        // The search runs on the counts as measured; the background is not taken off first.
        picture.peaks = FindPeaks(picture.counts, calibration_);
        // The curves are compared channel by channel, so a background with another number of
        // channels is left out of the plot. The live time is the divisor below and must be above
        // zero.
        if (background_ && background_->counts.size() == view_.counts.size() &&
            background_->liveSeconds > 0) {
            // Brings the background to the live time of the measurement: after 600 s against a
            // background of 3000 s the scale is 0.2, and 50 background counts are drawn as 10.
            const double scale = view_.liveSeconds / background_->liveSeconds;
            for (uint64_t c : background_->counts)
                picture.background.push_back(static_cast<double>(c) * scale);
        }
    }
    plot_->SetPicture(std::move(picture));
    std::vector<QPointF> shape;
    const PulseTemplate& t = view_.shape;
    // The template is finer than the samples, so an entry kShapeOversampling places after the peak
    // lies one sample later, about 20.8 us at 48000 Hz. The peak itself is at time zero, and a
    // template marked negative is drawn with its sign turned.
    for (size_t i = 0; i < t.values.size(); ++i)
        shape.emplace_back((static_cast<double>(i) - t.peakIndex) / kShapeOversampling * 1e6 /
                               std::max(1, view_.sampleRate),
                           t.negative ? -t.values[i] : t.values[i]);
    shape_->SetPoints(std::move(shape));
    std::vector<QPointF> pulse;
    // The length of one sample in microseconds. The max keeps a rate of 0 from dividing by zero.
    const double us = 1e6 / std::max(1, view_.sampleRate);
    for (size_t i = 0; i < view_.lastTrace.size(); ++i)
        pulse.emplace_back((view_.lastTraceStart + static_cast<double>(i)) * us,
                           view_.lastTrace[i]);
    pulse_->SetTitle(view_.lastTrace.empty() ? QStringLiteral("Last pulse")
                     : view_.lastAccepted    ? QStringLiteral("Last pulse: taken")
                                             : QStringLiteral("Last pulse: rejected"));
    pulse_->SetPoints(std::move(pulse));
    std::vector<QPointF> trend;
    for (const RatePoint& r : view_.trend) trend.emplace_back(r.endSeconds, r.cps);
    trend_->SetPoints(std::move(trend));
    // Comes after SetPicture, because the text lists the peaks held in the plot's picture.
    info_->setText(InfoText());
}

QString SpectrumWindow::InfoText() const {
    const SpectrumView& v = view_;
    QString text = QStringLiteral("%1 Hz, %2\n").arg(v.sampleRate).arg(StageText(v.stage));
    // The rate and the stage are all there is to tell before measuring starts.
    if (v.stage != PulseStage::Measuring) return text;
    // The rate is per second of live time, not of real time: 1200 pulses accepted in 60 s live
    // give 20 cps, however long the clock ran.
    const double cps =
        v.liveSeconds > 0 ? static_cast<double>(v.tally.accepted) / v.liveSeconds : 0.0;
    text += QStringLiteral("real %1 s, live %2 s\n")
                .arg(v.realSeconds, 0, 'f', 1)
                .arg(v.liveSeconds, 0, 'f', 1);
    text += QStringLiteral("%1 pulses, %2 rejected, %3 cps\n")
                .arg(v.tally.accepted)
                .arg(v.tally.Rejected())
                .arg(cps, 0, 'f', 2);
    if (calibration_.Calibrated()) {
        text += QStringLiteral("E = %1 + %2 ch")
                    .arg(calibration_.coefficients[0], 0, 'g', 5)
                    .arg(calibration_.coefficients[1], 0, 'g', 5);
        // The first two coefficients are read for any calibration, but the square term is shown
        // only when there is a third one.
        if (calibration_.coefficients.size() > 2)
            text += QStringLiteral(" + %1 ch^2").arg(calibration_.coefficients[2], 0, 'g', 4);
        text += QStringLiteral(" keV\n");
    }
    if (roi_) {
        const Spectrum s = CurrentSpectrum();
        RoiCounts r = CountRoi(s, roi_->first, roi_->second);
        NetSpectrum net;
        std::string error;
        // The region is counted as measured first and replaced only if the background can be
        // subtracted. If that fails the error is not shown; the plain counts stay and the word net
        // is missing from the line.
        const bool netted = background_ && SubtractBackground(s, *background_, &net, &error);
        if (netted) r = CountRoi(net, roi_->first, roi_->second);
        text += QStringLiteral("ROI ch %1-%2: %3 +- %4 counts, %5 +- %6 cps%7\n")
                    .arg(roi_->first)
                    .arg(roi_->second)
                    .arg(r.counts, 0, 'f', 0)
                    .arg(r.sigma, 0, 'f', 0)
                    .arg(r.cps, 0, 'f', 3)
                    .arg(r.cpsSigma, 0, 'f', 3)
                    .arg(netted ? QStringLiteral(" net") : QString());
    }
    for (const Peak& k : plot_->picture().peaks) {
        text += QStringLiteral("peak ch %1, FWHM %2 %")
                    .arg(k.centroid, 0, 'f', 1)
                    .arg(k.resolutionPercent, 0, 'f', 2);
        if (calibration_.Calibrated())
            text += QStringLiteral(", %1 keV%2")
                        .arg(k.energyKeV, 0, 'f', 1)
                        .arg(k.line ? QStringLiteral(" ") + k.line->nuclide : QString());
        text += '\n';
    }
    return text;
}

void SpectrumWindow::Pick(double channel) {
    picked_ = channel;
    // The centroid of a peak found within its width of the click, rather than the click.
    for (const Peak& k : plot_->picture().peaks)
        if (std::fabs(k.centroid - channel) <= std::max(2.0, k.fwhmChannels)) picked_ = k.centroid;
    Tell(QStringLiteral("picked channel %1: Calibrate... gives its energy")
             .arg(*picked_, 0, 'f', 2));
}

void SpectrumWindow::Calibrate() {
    if (!picked_) {
        Tell(QStringLiteral("click a peak in the spectrum first"));
        return;
    }
    CalibrationDialog dialog(*picked_, calibration_.points, this);
    // A modal dialog runs its own event loop, so the timer goes on refreshing the window while it
    // is open.
    runDialog(dialog);
    // runDialog returns nothing, so whatever stands in for it must leave its answer in the
    // dialog's result.
    if (dialog.result() != QDialog::Accepted) return;
    // Works on a copy, so a failed fit drops the new point and leaves the calibration in use
    // untouched.
    std::vector<CalibrationPoint> points = calibration_.points;
    if (dialog.ForgetAll()) {
        // This clears the stored points together with the coefficients, so the next calibration
        // starts again from its first point.
        calibration_ = {};
        Tell(QStringLiteral("calibration forgotten"));
        Refresh();
        return;
    }
    points.push_back(dialog.Point());
    if (points.size() < 2) {
        // One point cannot fix a line. It is kept for the next call while the coefficients stay as
        // they are, so nothing on show changes and no Refresh is needed.
        calibration_.points = points;
        Tell(QStringLiteral("one point: pick a second peak"));
        return;
    }
    EnergyCalibration fitted;
    std::string error;
    if (!FitCalibration(points, 2, &fitted, &error)) {
        Tell(QString::fromStdString(error));
        return;
    }
    calibration_ = fitted;
    Tell(QStringLiteral("calibrated from %1 points").arg(points.size()));
    Refresh();
}

// The file's foreground becomes the background here. It replaces the one in use only after it has
// been read and found to have a live time, so a failed load keeps the old one.
bool SpectrumWindow::LoadBackground(const std::string& path, std::string* error) {
    SpectrumRecord r;
    if (!ReadSpectrumFile(path, &r, error)) return false;
    if (r.foreground.liveSeconds <= 0) {
        *error = path + ": no live time to scale it by";
        return false;
    }
    background_ = r.foreground;
    Tell(QStringLiteral("background ") + QString::fromStdString(path));
    Refresh();
    return true;
}

bool SpectrumWindow::Save(const std::string& path, std::string* error) {
    // The stage is that of the last Refresh, the same copy from which the counts are saved.
    if (view_.stage != PulseStage::Measuring) {
        *error = "nothing measured yet: the pulse shape is still being learnt";
        return false;
    }
    SpectrumRecord r;
    r.foreground = CurrentSpectrum();
    r.deviceName = worker_->SourceName();
    if (background_) {
        r.hasBackground = true;
        // The background is stored unscaled with its own live time, unlike the curve in the plot.
        r.background = *background_;
    }
    return WriteSpectrumFile(path, r, error);
}

void SpectrumWindow::SetRoi(int first, int last) {
    roi_ = std::make_pair(first, last);
    // Shows the region and its counts now rather than at the next timer tick.
    Refresh();
}

void SpectrumWindow::SetLogarithmic(bool on) {
    logarithmic_ = on;
    // Keeps the button right when the scale is set from code. setChecked does not emit clicked, so
    // this does not call back into the button's action.
    log_->setChecked(on);
    Refresh();
}

}  // namespace vx
