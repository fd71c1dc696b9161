#pragma once

#include <QGroupBox>
#include <QStaticText>

class QPainter;
class QPalette;

namespace vx {

// A group box that paints its etched frame and caption from a cached text layout, and the
// caption only when it lies in the area being painted: the frames lie over the scope and the
// graph, which are repainted ten times a second.
class FrameBox final : public QGroupBox {
  public:
    FrameBox(const QString& title, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString laidOutTitle_;
    QFont laidOutFont_;
    QStaticText caption_;
    QSize captionSize_;
};

// The sunken etched frame qDrawShadeRect draws with a line width of 1, pixel for pixel, but
// only the pieces of its lines that cross `dirty`: qDrawShadeRect strokes all eight lines under
// the paint's clip, about 100 000 instructions a call, for a scope repaint that touches three.
void DrawSunkenFrame(QPainter& painter, const QRect& frame, const QPalette& palette,
                     const QRect& dirty);

}  // namespace vx
