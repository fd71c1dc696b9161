#pragma once

#include <QWidget>
#include <vector>

#include "display/canvas.h"
#include "present/window_ops.h"

namespace vx {

struct Meter;
class MeterAccess;
class ScopeView;
class TrendGraph;

// The main window's client area: the controls' parent, the painter of the retained scope and
// graph images, and the receiver of the pointer over the scope.
class ClientArea final : public QWidget {
  public:
    ClientArea(QWidget* parent, Meter& meter);

    // The images painted; set once the startup made them.
    void SetViews(ScopeView* scope, TrendGraph* trend);
    // The images are drawn on the counting thread: a paint copies them under the meter's hold.
    void SetMeterAccess(MeterAccess* access) { access_ = access; }

    // The client rectangle a repaint request covers.
    static QRect AreaRect(RepaintArea area);
    // What a repaint request updates: the area but the children left out of it.
    QRegion AreaRegion(RepaintArea area) const;
    // A child over a repainted area that paints every pixel of its own (a zoom button on the
    // marker column) is left out of the area's repaints, so it is not repainted with it ten
    // times a second; a child that lets the area show through stays in.
    void LeaveOutOfRepaints(QWidget* child);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    Meter& meter_;
    MeterAccess* access_ = nullptr;
    ScopeView* scope_ = nullptr;
    TrendGraph* trend_ = nullptr;
    std::vector<QWidget*> leftOut_;
};

// A canvas as a QImage over its own memory, no copy; valid while the canvas is not resized.
QImage CanvasImage(const Canvas& canvas);

}  // namespace vx
