/*
 * Checks the drawing surface pixel by pixel: its memory layout, rectangles, lines and copies
 * between canvases. A test usually fills a small canvas with kPaper, draws in other colours and
 * then reads single pixels or collects them with PixelsOf. Right and bottom edges and the end
 * points of lines are exclusive throughout. Coordinates may lie far outside the canvas, and only
 * the visible part is changed. Lines depend on state kept in the canvas: the pen and the current
 * point, which LineTo moves to its end.
 */
#include "display/canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace vx {
namespace {

constexpr Rgb kInk = MakeRgb(1, 2, 3);
constexpr Rgb kFill = MakeRgb(9, 8, 7);
constexpr Rgb kPaper = MakeRgb(200, 200, 200);

// The pixels of `c` that hold `color`.
std::vector<Point> PixelsOf(const Canvas& c, Rgb color) {
    // Points come out row by row, left to right, whatever order they were drawn in. Expected lists
    // must use the same order.
    std::vector<Point> out;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.Pixel(x, y) == color) out.push_back({x, y});
    return out;
}

// The top byte must stay 0xFF through filling, setting, drawing and copying, while Pixel returns
// the colour without it.
TEST(Canvas, IsOneContiguousRowMajorBuffer) {
    Canvas c(7, 5, kPaper);
    c.SetPixel(3, 2, kInk);
    // The memory is what a 32-bit RGB QImage expects: 0xFFRRGGBB.
    EXPECT_EQ(c.data()[2 * 7 + 3], 0xFF000000u | kInk);
    EXPECT_EQ(c.data()[2 * 7 + 4], 0xFF000000u | kPaper);
    c.SetPen(kInk);
    c.MoveTo(0, 0);
    c.LineTo(3, 3);
    c.DrawRectangle({4, 0, 7, 2}, kInk, kFill);
    Canvas copy(7, 5);
    CopyRect(c, c.Bounds(), copy, {0, 0});
    for (const Canvas* canvas : {&c, &copy})
        for (int i = 0; i < 7 * 5; ++i) EXPECT_EQ(canvas->data()[i] >> 24, 0xFFu) << i;
    // Reading outside the canvas gives 0 instead of touching memory. Column 7 is the first one
    // past the right edge.
    EXPECT_EQ(c.Pixel(-1, 0), 0u);
    EXPECT_EQ(c.Pixel(7, 0), 0u);
}

TEST(Canvas, FromPixelsIgnoresTheTopByte) {
    const uint32_t source[] = {0xFF102030u, 0x80405060u, 0u, 0xFFFFFFFFu, 0u, 0u};
    // The last argument is the row length of the source in pixels. With a width of 2 and a row
    // length of 3, source[2] is skipped and row 1 starts at source[3].
    const Canvas c = Canvas::FromPixels(2, 2, source, 3);
    EXPECT_EQ(c.Pixel(0, 0), 0x102030u);
    EXPECT_EQ(c.Pixel(1, 0), 0x405060u);
    EXPECT_EQ(c.Pixel(0, 1), 0xFFFFFFu);
    EXPECT_EQ(c.data()[1], 0xFF405060u);
}

TEST(Canvas, RectangleExcludesRightAndBottom) {
    Canvas c(10, 10, kPaper);
    c.DrawRectangle({2, 3, 6, 8}, kInk, kFill);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
            // The outline lies inside the box: with right 6 and bottom 8 its last column is 5 and
            // its last row is 7.
            const bool edge = x == 2 || x == 5 || y == 3 || y == 7;
            const Rgb expected = !inside ? kPaper : edge ? kInk : kFill;
            EXPECT_EQ(c.Pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Canvas, EmptyOrInvertedRectangleDrawsNothing) {
    Canvas c(6, 6, kPaper);
    c.DrawRectangle({3, 1, 3, 5}, kInk, kFill);
    c.DrawRectangle({4, 1, 2, 5}, kInk, kFill);
    EXPECT_TRUE(PixelsOf(c, kPaper).size() == 36u);
}

TEST(Canvas, RectangleClipsToTheCanvas) {
    Canvas c(4, 4, kPaper);
    // Only the right and bottom outline, column 2 and row 2, fall on the canvas. The left and top
    // outline at -3 are cut off and must not be moved to the canvas edge, so (0, 0) is fill.
    c.DrawRectangle({-3, -3, 3, 3}, kInk, kFill);
    EXPECT_EQ(c.Pixel(0, 0), kFill);
    EXPECT_EQ(c.Pixel(1, 1), kFill);
    EXPECT_EQ(c.Pixel(2, 0), kInk);
    EXPECT_EQ(c.Pixel(0, 2), kInk);
    EXPECT_EQ(c.Pixel(3, 3), kPaper);
    // The width of this box does not fit in an int. Its outline lies outside the canvas, so the 16
    // pixels are fill.
    c.DrawRectangle({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, kInk, kFill);
    EXPECT_EQ(PixelsOf(c, kFill).size(), 16u);
}

struct LineCase {
    Point from, to;
    std::vector<Point> pixels;
};

class LineTo : public ::testing::TestWithParam<LineCase> {};

// Leaving out the end lets joined lines draw a shared corner once. The current point still moves
// to the end, so the next LineTo starts there.
TEST_P(LineTo, DrawsEverythingButTheEndPoint) {
    const LineCase& lc = GetParam();
    Canvas c(8, 8, kPaper);
    c.SetPen(kInk);
    c.MoveTo(lc.from.x, lc.from.y);
    c.LineTo(lc.to.x, lc.to.y);
    EXPECT_EQ(PixelsOf(c, kInk), lc.pixels);
    EXPECT_EQ(c.CurrentPoint(), lc.to);
}

// Swapping the ends changes the pixels: (1,2) to (4,2) leaves out column 4, the way back leaves
// out column 1. Sloped lines step along the longer axis and round the other one. From (0,0) to
// (4,2) the exact rows are 0, 0.5, 1 and 1.5, and the halves go up, which gives 0, 1, 1, 2.
INSTANTIATE_TEST_SUITE_P(
    Table, LineTo,
    ::testing::Values(LineCase{{1, 2}, {4, 2}, {{1, 2}, {2, 2}, {3, 2}}},
                      LineCase{{4, 2}, {1, 2}, {{2, 2}, {3, 2}, {4, 2}}},
                      LineCase{{3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},
                      LineCase{{3, 4}, {3, 1}, {{3, 2}, {3, 3}, {3, 4}}},
                      LineCase{{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
                      LineCase{{5, 5}, {5, 5}, {}},
                      // Clipped on both sides.
                      LineCase{{-5, 6},
                               {20, 6},
                               {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}}},
                      LineCase{{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
                      LineCase{{2, 6}, {1, 1}, {{1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}}}));

TEST(Canvas, FarAwayEndsCostOnlyTheVisiblePart) {
    Canvas c(8, 8, kPaper);
    c.SetPen(kInk);
    // A diagonal across the canvas with ends two billion pixels apart finishes at once and
    // draws the canvas's main diagonal.
    c.MoveTo(-1'000'000'000, -1'000'000'000);
    c.LineTo(1'000'000'000, 1'000'000'000);
    const std::vector<Point> diagonal = {{0, 0}, {1, 1}, {2, 2}, {3, 3},
                                         {4, 4}, {5, 5}, {6, 6}, {7, 7}};
    EXPECT_EQ(PixelsOf(c, kInk), diagonal);
    c.Fill(kPaper);
    c.MoveTo(INT_MIN, 3);
    c.LineTo(INT_MAX, 3);
    c.MoveTo(2, INT_MAX);
    c.LineTo(2, INT_MIN);
    // The row and the column have 8 visible pixels each and share (2, 3), so 15 differ.
    EXPECT_EQ(PixelsOf(c, kInk).size(), 15u);
}

TEST(Canvas, LinesThatMissTheCanvasDrawNothing) {
    Canvas c(8, 8, kPaper);
    c.SetPen(kInk);
    // This line spans the canvas's columns but stays above row 0; the next one starts to the right
    // of column 7.
    c.MoveTo(-10, -3);
    c.LineTo(30, -1);
    c.MoveTo(10, 0);
    c.LineTo(40, 7);
    EXPECT_TRUE(PixelsOf(c, kInk).empty());
}

TEST(CopyRect, CopiesAndClipsBothSides) {
    // Each source pixel holds its row in green and its column in blue, so a copied pixel shows
    // where it came from.
    Canvas source(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source.SetPixel(x, y, MakeRgb(0, static_cast<uint32_t>(y), static_cast<uint32_t>(x)));
    Canvas target(5, 5, kPaper);
    CopyRect(source, {1, 0, 4, 3}, target, {3, -1});
    // Source columns 1, 2 land on 3, 4 (3 falls off the right); row 0 falls off the top.
    EXPECT_EQ(target.Pixel(3, 0), MakeRgb(0, 1, 1));
    EXPECT_EQ(target.Pixel(4, 1), MakeRgb(0, 2, 2));
    EXPECT_EQ(target.Pixel(2, 0), kPaper);
    EXPECT_EQ(target.Pixel(3, 2), kPaper);
    // Clipping the left of the source must shift the target too. Source column -2 belongs to
    // target column 0, so columns 0 and 1 land on 2 and 3, and target column 1 stays paper.
    CopyRect(source, {-2, 0, 2, 1}, target, {0, 4});
    EXPECT_EQ(target.Pixel(2, 4), MakeRgb(0, 0, 0));
    EXPECT_EQ(target.Pixel(3, 4), MakeRgb(0, 0, 1));
    EXPECT_EQ(target.Pixel(1, 4), kPaper);
    EXPECT_EQ(target.Pixel(4, 4), kPaper);
}

}  // namespace
}  // namespace vx
