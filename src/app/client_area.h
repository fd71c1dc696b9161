#pragma once

#include <QWidget>

#include "display/canvas.h"
#include "present/window_ops.h"

namespace vx {

struct Meter;
class ScopeView;
class TrendGraph;

// The main window's client area: the controls' parent, the painter of the retained scope and
// graph images, and the receiver of the pointer over the scope.
class ClientArea final : public QWidget {
  public:
    ClientArea(QWidget* parent, Meter& meter);

    // The images painted; set once the startup made them.
    void SetViews(ScopeView* scope, TrendGraph* trend);

    // The client rectangle a repaint request covers.
    static QRect AreaRect(RepaintArea area);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    Meter& meter_;
    ScopeView* scope_ = nullptr;
    TrendGraph* trend_ = nullptr;
};

// A canvas as a QImage over its own memory, no copy; valid while the canvas is not resized.
QImage CanvasImage(const Canvas& canvas);

}  // namespace vx
