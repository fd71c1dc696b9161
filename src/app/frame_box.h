#pragma once

#include <QGroupBox>
#include <QStaticText>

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

}  // namespace vx
