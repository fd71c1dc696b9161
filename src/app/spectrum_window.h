#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spectrum_worker.h"
#include "spectrum/spectrum.h"

class QDialog;
class QLabel;
class QPushButton;
class QTimer;

namespace vx {

class CurvePlot;
class SpectrumPlot;

// The Spectrum window: the live spectrum of a scintillation probe (linear or logarithmic, zoom,
// the pointer's channel and energy), its mean pulse shape, the count-rate trend, the peaks, a
// region of interest, a background to compare with, the last pulse as it came, and the calibration
// from peaks picked in it. The pulses are processed on the worker's thread; this window only copies
// what it shows, twice a second. The meter and its counting are not touched by it.
class SpectrumWindow final : public QWidget {
  public:
    SpectrumWindow(std::unique_ptr<SampleSource> source, PulseSettings settings,
                   EnergyCalibration calibration = {}, QWidget* parent = nullptr);
    ~SpectrumWindow() override;

    // Takes what the worker has now and shows it (the timer does it twice a second).
    void Refresh();
    // The peak picked for the calibration: the centroid of the peak found nearest `channel`.
    void Pick(double channel);
    // Asks the picked peak's energy (through `runDialog`) and fits the calibration.
    void Calibrate();
    bool LoadBackground(const std::string& path, std::string* error);
    bool Save(const std::string& path, std::string* error);
    void SetRoi(int first, int last);
    void SetLogarithmic(bool on);

    // Runs a modal dialog; tests answer it instead.
    std::function<void(QDialog&)> runDialog;

    SpectrumPlot& plot() { return *plot_; }
    CurvePlot& shapePlot() { return *shape_; }
    CurvePlot& trendPlot() { return *trend_; }
    CurvePlot& pulsePlot() { return *pulse_; }
    const SpectrumView& view() const { return view_; }
    const EnergyCalibration& calibration() const { return calibration_; }
    std::optional<double> picked() const { return picked_; }
    QString InfoText() const;
    SpectrumWorker& worker() { return *worker_; }

  private:
    void BuildLayout();
    Spectrum CurrentSpectrum() const;
    void Tell(const QString& text);

    std::unique_ptr<SpectrumWorker> worker_;
    EnergyCalibration calibration_;
    std::optional<Spectrum> background_;
    std::optional<std::pair<int, int>> roi_;
    std::optional<double> picked_;
    bool logarithmic_ = false;
    SpectrumView view_;
    SpectrumPlot* plot_ = nullptr;
    CurvePlot* shape_ = nullptr;
    CurvePlot* trend_ = nullptr;
    CurvePlot* pulse_ = nullptr;
    QLabel* info_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* log_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace vx
