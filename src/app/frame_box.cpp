#include "app/frame_box.h"

#include <qdrawutil.h>
#include <QPaintEvent>
#include <QPainter>

namespace vx {

namespace {

constexpr int kCaptionIndent = 8;  // from the frame's left edge to the caption's background
constexpr int kCaptionPad = 1;

}  // namespace

FrameBox::FrameBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    caption_.setTextFormat(Qt::PlainText);
    caption_.setPerformanceHint(QStaticText::AggressiveCaching);
}

void FrameBox::paintEvent(QPaintEvent* event) {
    if (laidOutTitle_ != title() || laidOutFont_ != font()) {
        laidOutTitle_ = title();
        laidOutFont_ = font();
        caption_.setText(laidOutTitle_);
        caption_.prepare(QTransform(), font());
        const QFontMetrics fm(font());
        captionSize_ =
            laidOutTitle_.isEmpty()
                ? QSize(0, fm.height())
                : QSize(static_cast<int>(caption_.size().width()) + 2 * kCaptionPad, fm.height());
    }
    QPainter painter(this);
    painter.setFont(font());
    // The frame line runs through the middle of the caption, as a classic group box's does.
    const int top = captionSize_.height() / 2;
    const QRect frame(0, top, width(), height() - top);
    const QRect dirty = event->rect();
    if (dirty.intersects(frame) && !frame.adjusted(2, 2, -2, -2).contains(dirty))
        qDrawShadeRect(&painter, frame, palette(), true, 1, 0);
    if (laidOutTitle_.isEmpty()) return;
    const QRect caption(kCaptionIndent, 0, captionSize_.width(), captionSize_.height());
    if (!dirty.intersects(caption)) return;
    painter.fillRect(caption, palette().window());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawStaticText(caption.left() + kCaptionPad, 0, caption_);
}

}  // namespace vx
