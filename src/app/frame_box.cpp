#include "app/frame_box.h"

#include <qdrawutil.h>
#include <QPaintEvent>
#include <QPainter>

namespace vx {

namespace {

constexpr int kCaptionIndent = 8;  // from the frame's left edge to the caption's background
constexpr int kCaptionPad = 1;

}  // namespace

void DrawSunkenFrame(QPainter& painter, const QRect& frame, const QPalette& palette,
                     const QRect& dirty) {
    const int x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    if (w < 4 || h < 5 || painter.device()->devicePixelRatio() != 1.0) {
        qDrawShadeRect(&painter, frame, palette, true, 1, 0);
        return;
    }
    const QColor dark = palette.dark().color();
    const QColor light = palette.light().color();
    // The dark outline of (x, y, w - 2, h - 2), then the light lines inside its top and left
    // edges and outside its bottom and right edges.
    const struct {
        QRect line;
        const QColor& color;
    } lines[] = {
        {{x, y, w - 1, 1}, dark},          {{x, y + h - 2, w - 1, 1}, dark},
        {{x, y + 1, 1, h - 3}, dark},      {{x + w - 2, y + 1, 1, h - 3}, dark},
        {{x + 1, y + 1, w - 3, 1}, light}, {{x + 1, y + 2, 1, h - 4}, light},
        {{x, y + h - 1, w, 1}, light},     {{x + w - 1, y, 1, h - 1}, light},
    };
    for (const auto& l : lines) {
        const QRect part = l.line & dirty;
        if (!part.isEmpty()) painter.fillRect(part, l.color);
    }
}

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
        DrawSunkenFrame(painter, frame, palette(), dirty);
    if (laidOutTitle_.isEmpty()) return;
    const QRect caption(kCaptionIndent, 0, captionSize_.width(), captionSize_.height());
    if (!dirty.intersects(caption)) return;
    painter.fillRect(caption, palette().window());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawStaticText(caption.left() + kCaptionPad, 0, caption_);
}

}  // namespace vx
