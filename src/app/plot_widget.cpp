/*
 * Shows plot series and lets the mouse move through them. The event handlers turn pixels into
 * calls of ZoomAt, PanByPixels, HoverAt and Autoscale, which change view_ or hover_ and ask for a
 * repaint; paintEvent then draws from that state alone. Whoever changes view_.x calls FollowValues
 * afterwards, because the value range is computed from the time range.
 */
#include "app/plot_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace vx {

namespace {

constexpr double kMinSpanSeconds = 300;  // five minutes across, at the closest
constexpr double kWheelStep = 0.8;
constexpr double kHoverReach = 24;  // pixels

}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would read
    // nothing.
    setMouseTracking(true);
    setMinimumSize(320, 200);
    // Qt no longer clears the background, so PaintPlot has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotWidget::SetSeries(std::vector<PlotSeries> series, PlotUnit unit, bool elapsed) {
    series_ = std::move(series);
    // The hit refers to a series and point of the old data.
    hover_.reset();
    view_ = FitView(series_, unit, elapsed);
    update();
}

void PlotWidget::UpdateSeries(std::vector<PlotSeries> series) {
    // This must be compared before series_ is replaced: against the new, longer limits a view of
    // everything would look zoomed.
    const bool whole = view_.x == TimeLimits(series_);
    series_ = std::move(series);
    hover_.reset();
    if (whole) view_.x = TimeLimits(series_);
    FollowValues();
    update();
}

void PlotWidget::Autoscale() {
    view_ = FitView(series_, view_.unit, view_.elapsed);
    update();
}

void PlotWidget::FollowValues() {
    view_.y = ValueRangeIn(series_, view_.x, view_.unit);
}

void PlotWidget::ZoomAt(double px, double factor) {
    const QRect area = plotArea();
    const double anchor = TimeAtPixel(area, view_, px);
    view_.x = Zoom(view_.x, anchor, factor, TimeLimits(series_), kMinSpanSeconds);
    FollowValues();
    update();
}

void PlotWidget::PanByPixels(double dx) {
    const QRect area = plotArea();
    // Dragging 100 px to the right on a 1000 px plot showing 3600 s moves the view 360 s back. The
    // max keeps a plot without width from dividing by zero.
    const double seconds = -dx / std::max(area.width(), 1) * view_.x.span();
    view_.x = Pan(view_.x, seconds, TimeLimits(series_));
    FollowValues();
    update();
}

void PlotWidget::HoverAt(double px) {
    const std::optional<PlotHit> hit = NearestPoint(series_, plotArea(), view_, px, kHoverReach);
    // Repaints only when another point is hit. Where hit is set in the second line, hover_ is set
    // too, as the first comparison found them alike.
    const bool changed = hit.has_value() != hover_.has_value() ||
                         (hit && (hit->series != hover_->series || hit->point != hover_->point));
    hover_ = hit;
    if (changed) update();
}

void PlotWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintPlot(painter, rect(), series_, view_, hover_);
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    // One notch forward shows 0.8 of the span, two show 0.64, and one back shows 1.25 times as
    // much.
    if (steps != 0) ZoomAt(event->position().x(), std::pow(kWheelStep, steps));
    event->accept();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragFrom_ = event->position().x();
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        PanByPixels(x - *dragFrom_);
        // The start moves along, so each event pans only by the distance since the last one.
        dragFrom_ = x;
    }
    // Comes after the pan, so the point is looked up in the moved view.
    HoverAt(x);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent*) {
    dragFrom_.reset();
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent*) {
    Autoscale();
}

void PlotWidget::leaveEvent(QEvent*) {
    if (hover_) {
        hover_.reset();
        update();
    }
}

}  // namespace vx
