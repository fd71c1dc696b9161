#include "app/client_area.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <mutex>
#include <optional>

#include "app/counting_thread.h"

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

// Under a clip that is not one rectangle (the scope, the marker column and a panel line repainted
// together) Qt's raster engine blends an image of 96 rows or more on its thread pool: three
// threads woken for a copy of 80 KB. Clipped to one rectangle of the region at a time, the copy
// is a plain blit on this thread; the rectangles do not overlap, so the pixels are the same.
void Paint(QPainter& painter, const ImageCopy& copy, const QRegion& dirty) {
    if (!copy.source) return;
    const QRect target(copy.to.x, copy.to.y, copy.from.width(), copy.from.height());
    if (!dirty.intersects(target)) return;
    const QImage image = CanvasImage(*copy.source);
    const QPoint shift(copy.from.left - copy.to.x, copy.from.top - copy.to.y);
    for (const QRect& r : dirty) {
        const QRect part = target & r;
        if (part.isEmpty()) continue;
        painter.setClipRect(part);
        painter.drawImage(part.topLeft(), image, part.translated(shift));
    }
    painter.setClipping(false);
}

// Painted alone onto a transparent image, the widget leaves no pixel transparent.
bool PaintsEveryPixel(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return !image.isNull();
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

QRegion ClientArea::AreaRegion(RepaintArea area) const {
    QRegion region(AreaRect(area));
    if (area == RepaintArea::Window) return region;
    for (const QWidget* child : leftOut_)
        if (!child->isHidden()) region -= child->geometry();
    return region;
}

void ClientArea::LeaveOutOfRepaints(QWidget* child) {
    if (child && child->parentWidget() == this && PaintsEveryPixel(*child))
        leftOut_.push_back(child);
}

void ClientArea::paintEvent(QPaintEvent* event) {
    std::unique_lock<std::recursive_mutex> held;
    if (access_) held = access_->Lock();
    QPainter painter(this);
    const QRegion& dirty = event->region();
    QRegion background = dirty;
    if (trend_) {
        background -= ToQRect(kGraphStripAndViewRect)
                          .intersected(QRect(kStripX, kGraphViewY, kGraphViewRect.right - kStripX,
                                             kGraphImageHeight));
    }
    if (scope_) {
        background -= QRect(ScopeView::kOrigin.x, ScopeView::kOrigin.y, ScopeView::kImageWidth,
                            ScopeView::kImageHeight);
    }
    for (const QRect& r : background) {
        painter.setClipRect(r);
        painter.fillRect(r, palette().window());
    }
    painter.setClipping(false);
    if (trend_) {
        Paint(painter, trend_->ViewCopy(), dirty);
        Paint(painter, trend_->StripCopy(), dirty);
    }
    if (scope_) {
        const QRect marker = ToQRect(kScopeMarkerRect);
        if (dirty.intersects(marker)) scope_->DrawMarker(scope_->markerLevel());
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
    std::optional<MeterAccess::Hold> hold;
    if (access_) hold.emplace(*access_);
    // Before the scope is there no block has given a scale: the figures start at zero.
    ScopeFigures none;
    OnScopeMouseMove(meter_, scope_ ? scope_->figures() : none,
                     {p.x(), p.y(), (event->buttons() & Qt::LeftButton) != 0});
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::RightButton) return;
    std::optional<MeterAccess::Hold> hold;
    if (access_) hold.emplace(*access_);
    OnScopeRightButton(meter_, {p.x(), p.y(), false});
}

}  // namespace vx
