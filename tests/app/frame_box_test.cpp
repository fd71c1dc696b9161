// The group frames' own drawing of the sunken frame against Qt's qDrawShadeRect.
#include <gtest/gtest.h>
#include <qdrawutil.h>

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <vector>

#include "app/frame_box.h"

namespace vx::test {
namespace {

// The ground differs from both the grey and the white of the frame lines, so a missing pixel shows
// as clearly as a wrong one.
QImage Blank() {
    QImage image(260, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(12, 34, 56));
    return image;
}

TEST(DrawSunkenFrame, PaintsWhatQDrawShadeRectPaintsInsideTheDirtyRectangle) {
    QPalette palette;
    palette.setColor(QPalette::Dark, QColor(128, 128, 128));
    palette.setColor(QPalette::Light, QColor(255, 255, 255));
    std::vector<QRect> frames = {{13, 18, 198, 100}, {0, 6, 254, 150}, {7, 9, 5, 40}};
    // Small frames, down to the degenerate ones.
    for (int w = 1; w <= 8; ++w)
        for (int h = 1; h <= 8; ++h) frames.push_back({5, 5, w, h});
    // From the whole image down to a single pixel. Some miss a frame altogether: {30, 40, 20, 20}
    // touches none of the small ones at (5, 5), whose image must then stay blank.
    const QRect dirties[] = {{0, 0, 260, 160}, {14, 20, 177, 97}, {191, 16, 15, 104},
                             {30, 40, 20, 20}, {0, 100, 260, 30}, {200, 0, 60, 160},
                             {100, 17, 1, 1}};
    for (const QRect& frame : frames) {
        for (const QRect& dirty : dirties) {
            QImage expected = Blank();
            {
                // The inner block ends the painter before the image is compared.
                QPainter p(&expected);
                p.setClipRect(dirty);
                qDrawShadeRect(&p, frame, palette, true, 1, 0);
            }
            QImage drawn = Blank();
            {
                QPainter p(&drawn);
                // Both painters have the same clip, so strokes outside the dirty rectangle are cut
                // off in both images. What the comparison finds is a line that DrawSunkenFrame
                // wrongly left out, or drew in the wrong place or colour, within it.
                p.setClipRect(dirty);
                DrawSunkenFrame(p, frame, palette, dirty);
            }
            EXPECT_EQ(drawn, expected)
                << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                << frame.height() << ", dirty " << dirty.x() << "," << dirty.y() << " "
                << dirty.width() << "x" << dirty.height();
        }
    }
}

}  // namespace
}  // namespace vx::test
