#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "app/history_plot.h"

namespace vx {

// The History window's plot: the wheel zooms the time axis about the pointer, a drag pans it,
// a double click (or Autoscale) shows everything again; the values follow what is in view, and
// the point under the pointer is read out.
class PlotWidget final : public QWidget {
  public:
    explicit PlotWidget(QWidget* parent = nullptr);

    void SetSeries(std::vector<PlotSeries> series, PlotUnit unit, bool elapsed = false);
    // The same series with points added: a view of everything takes them in, a zoomed or panned
    // one stays where it is (a live trend does not jump under the reader).
    void UpdateSeries(std::vector<PlotSeries> series);
    void Autoscale();
    // factor < 1 zooms in, about the time at pixel column `px`.
    void ZoomAt(double px, double factor);
    void PanByPixels(double dx);
    void HoverAt(double px);

    const PlotView& view() const { return view_; }
    const std::vector<PlotSeries>& series() const { return series_; }
    std::optional<PlotHit> hover() const { return hover_; }
    QRect plotArea() const { return PlotArea(rect()); }
    QImage Render() const { return RenderPlot(series_, view_, size()); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void FollowValues();

    std::vector<PlotSeries> series_;
    PlotView view_;
    std::optional<PlotHit> hover_;
    std::optional<double> dragFrom_;
};

}  // namespace vx
