// The installed icons: PNG files of the program's own icon drawing, read back by Qt's decoder.
#include <gtest/gtest.h>

#include <QImage>

#include "display/graph_bitmaps.h"
#include "display/png_writer.h"

namespace vx {
namespace {

// The size is compared before any pixel because the loops run over the canvas's size and index the
// image with it. A failed ASSERT leaves only this helper, so the calling test goes on, for
// instance to the next icon size.
void ExpectSamePixels(const Canvas& canvas, const QImage& image) {
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), canvas.width());
    ASSERT_EQ(image.height(), canvas.height());
    // Mismatches are summed so that a wrong picture gives one failure with a number, not one per
    // pixel. The mask drops the alpha byte that QImage::pixel returns on top of the RGB value.
    int wrong = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != canvas.Pixel(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST(IconPng, DecodesToTheDrawnPixelsAtEverySize) {
    for (int size : {16, 22, 24, 32, 48}) {
        const Canvas icon = MakeMeterIcon(size);
        const std::vector<uint8_t> png = EncodePng(icon);
        QImage image;
        ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) << size;
        ExpectSamePixels(icon, image);
    }
}

TEST(IconPng, ALargeImageSpansSeveralStoredBlocks) {
    // 256 × 256 RGB rows are 196,864 bytes: four stored deflate blocks.
    const Canvas big = ScaleUp(MakeMeterIcon(32), 8);
    ASSERT_EQ(big.width(), 256);
    EXPECT_EQ(big.Pixel(255, 255), MakeMeterIcon(32).Pixel(31, 31));
    // Column 47 / 8 = 5 and row 160 / 8 = 20: the last column and the first row of that enlarged
    // pixel.
    EXPECT_EQ(big.Pixel(8 * 5 + 7, 8 * 20), MakeMeterIcon(32).Pixel(5, 20));
    const std::vector<uint8_t> png = EncodePng(big);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    ExpectSamePixels(big, image);
}

}  // namespace
}  // namespace vx
