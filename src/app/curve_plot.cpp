/*
 * Draws one curve as a line in a framed box, with its title above and the ends of both ranges as
 * labels. New points or a new title only schedule a repaint; paintEvent works out the scale afresh
 * from points_ each time.
 */
#include "app/curve_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vx {

CurvePlot::CurvePlot(QString title, QString xUnit, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), xUnit_(std::move(xUnit)) {
    setMinimumSize(240, 150);
}

void CurvePlot::SetPoints(std::vector<QPointF> points) {
    points_ = std::move(points);
    update();
}

void CurvePlot::SetTitle(QString title) {
    title_ = std::move(title);
    update();
}

void CurvePlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect a = rect().adjusted(62, 20, -8, -20);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(a);
    p.setPen(Qt::black);
    p.drawText(QRect(a.left(), 2, a.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, title_);
    if (points_.size() < 2) {
        p.drawText(a, Qt::AlignCenter, QStringLiteral("not yet"));
        return;
    }
    // The x range comes from the first and last points alone, so points must arrive in ascending
    // x; y is searched.
    double x0 = points_.front().x(), x1 = points_.back().x();
    double y0 = points_.front().y(), y1 = y0;
    for (const QPointF& q : points_) {
        y0 = std::min(y0, q.y());
        y1 = std::max(y1, q.y());
    }
    // Zero stays in view: values 2 to 5 plot on 0 to 5. A curve flat at 0, or points sharing one
    // x, gets a range of 1 so the mapping never divides by zero.
    y0 = std::min(y0, 0.0);
    y1 = std::max(y1, 0.0);
    if (y1 <= y0) y1 = y0 + 1;
    if (x1 <= x0) x1 = x0 + 1;
    // Widget y grows downwards, hence the subtraction from a.bottom().
    const auto at = [&](const QPointF& q) {
        return QPointF(a.left() + (q.x() - x0) / (x1 - x0) * a.width(),
                       a.bottom() - (q.y() - y0) / (y1 - y0) * a.height());
    };
    QPainterPath path(at(points_.front()));
    for (const QPointF& q : points_) path.lineTo(at(q));
    p.setPen(QPen(QColor(20, 120, 60), 1.5));
    p.drawPath(path);
    p.setPen(Qt::black);
    p.drawText(QRect(0, a.top(), 58, 16), Qt::AlignRight, QString::number(y1, 'g', 3));
    p.drawText(QRect(0, a.bottom() - 16, 58, 16), Qt::AlignRight, QString::number(y0, 'g', 3));
    p.drawText(QRect(a.left(), a.bottom() + 2, a.width(), 16), Qt::AlignLeft,
               QString::number(x0, 'g', 4));
    p.drawText(QRect(a.left(), a.bottom() + 2, a.width(), 16), Qt::AlignRight,
               QString::number(x1, 'g', 4) + " " + xUnit_);
}

}  // namespace vx
