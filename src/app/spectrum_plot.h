#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "spectrum/peak_search.h"
#include "spectrum/spectrum.h"

namespace vx {

// What the spectrum plot draws: the counts per channel, a background scaled to their live time,
// the peaks found, a region of interest and the channels in view.
struct SpectrumPicture {
    std::vector<double> counts;
    std::vector<double> background;  // empty: none; already scaled by live time
    EnergyCalibration calibration;
    std::vector<Peak> peaks;
    std::optional<std::pair<int, int>> roi;  // first and last channel
    bool logarithmic = false;
};

// The live spectrum: linear or logarithmic counts over the channels in view; the wheel (or
// ZoomAt) zooms about the pointer, a double click shows all. The pointer's channel, its energy
// and its counts are read out; a click picks a channel (for the calibration), a drag with the
// right button marks the region of interest.
class SpectrumPlot final : public QWidget {
  public:
    explicit SpectrumPlot(QWidget* parent = nullptr);

    void SetPicture(SpectrumPicture picture);
    const SpectrumPicture& picture() const { return picture_; }
    // factor < 1 zooms in, about the channel at pixel column `px`.
    void ZoomAt(double px, double factor);
    void ShowAll();
    int firstChannel() const { return first_; }
    int lastChannel() const { return last_; }
    // The channel at pixel column `px` (fractional), and the column of a channel.
    double ChannelAt(double px) const;
    double ColumnOf(double channel) const;
    QRect plotArea() const;
    // The read-out of the pointer ("ch 412  661.7 keV  1234 counts"), empty when it is away.
    const QString& readout() const { return readout_; }
    void HoverAt(double px);

    std::function<void(double channel)> onPick;
    std::function<void(int first, int last)> onRoi;

  protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    double ValueY(double value, double top) const;

    SpectrumPicture picture_;
    int first_ = 0;
    int last_ = 0;  // inclusive
    std::optional<double> cursor_;
    std::optional<double> roiFrom_;
    QString readout_;
};

}  // namespace vx
