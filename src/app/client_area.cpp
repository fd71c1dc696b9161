#include "app/client_area.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "display/layout.h"
#include "display/scope_input.h"
#include "display/scope_view.h"
#include "display/trend_graph.h"
#include "present/meter.h"

namespace vx {

namespace {

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

void Paint(QPainter& painter, const ImageCopy& copy, const QRect& dirty) {
    if (!copy.source) return;
    const QRect target(copy.to.x, copy.to.y, copy.from.width(), copy.from.height());
    const QRect part = target & dirty;
    if (part.isEmpty()) return;
    const QImage image = CanvasImage(*copy.source);
    const QPoint shift(copy.from.left - copy.to.x, copy.from.top - copy.to.y);
    painter.drawImage(part.topLeft(), image, part.translated(shift));
}

}  // namespace

QImage CanvasImage(const Canvas& canvas) {
    return QImage(reinterpret_cast<const uchar*>(canvas.data()), canvas.width(), canvas.height(),
                  static_cast<qsizetype>(canvas.width()) * 4, QImage::Format_RGB32);
}

ClientArea::ClientArea(QWidget* parent, Meter& meter) : QWidget(parent), meter_(meter) {
    // The paint fills what the images leave uncovered itself: no fill of the whole area first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAutoFillBackground(false);
}

void ClientArea::SetViews(ScopeView* scope, TrendGraph* trend) {
    scope_ = scope;
    trend_ = trend;
}

QRect ClientArea::AreaRect(RepaintArea area) {
    switch (area) {
        case RepaintArea::Scope:
            return ToQRect(kScopeAreaRect);
        case RepaintArea::ScopeMarker:
            return ToQRect(kScopeMarkerRect);
        case RepaintArea::Graph:
            return ToQRect(kGraphStripAndViewRect);
        case RepaintArea::Window:
            break;
    }
    return QRect(0, 0, kWindowWidth, kWindowHeight);
}

void ClientArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    QRegion background = event->region();
    if (trend_) {
        background -= ToQRect(kGraphStripAndViewRect)
                          .intersected(QRect(kStripX, kGraphViewY, kGraphViewRect.right - kStripX,
                                             kGraphImageHeight));
    }
    if (scope_) {
        background -= QRect(ScopeView::kOrigin.x, ScopeView::kOrigin.y, ScopeView::kImageWidth,
                            ScopeView::kImageHeight);
    }
    for (const QRect& r : background) painter.fillRect(r, palette().window());
    if (trend_) {
        Paint(painter, trend_->ViewCopy(), dirty);
        Paint(painter, trend_->StripCopy(), dirty);
    }
    if (scope_) {
        const QRect marker = ToQRect(kScopeMarkerRect);
        if (marker.intersects(dirty)) scope_->DrawMarker(meter_.state.scopeMarkerLevel);
        const ImageCopy whole{&scope_->image(),
                              scope_->image().Bounds(),
                              {ScopeView::kOrigin.x, ScopeView::kOrigin.y}};
        Paint(painter, whole, dirty);
    }
}

void ClientArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // The drag stays with the client from the press on, but over a control (the zoom buttons
    // on the marker column) the pointer is that control's.
    if (childAt(p)) return;
    OnScopeMouseMove(meter_, {p.x(), p.y(), (event->buttons() & Qt::LeftButton) != 0});
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) OnScopeRightButton(meter_, {p.x(), p.y(), false});
}

}  // namespace vx
