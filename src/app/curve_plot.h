#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace vx {

// A small plot of one curve with its title and the range of its values: the Spectrum window's
// mean pulse shape and its count-rate trend.
class CurvePlot final : public QWidget {
  public:
    CurvePlot(QString title, QString xUnit, QWidget* parent = nullptr);

    void SetPoints(std::vector<QPointF> points);
    void SetTitle(QString title);
    const QString& title() const { return title_; }
    const std::vector<QPointF>& points() const { return points_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString title_;
    QString xUnit_;
    std::vector<QPointF> points_;
};

}  // namespace vx
