#pragma once

#include <cstdint>
#include <vector>

namespace vx {

// A pixel as 0x00RRGGBB, the layout of a 32-bit RGB image.
using Rgb = uint32_t;

constexpr Rgb MakeRgb(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 16) | (g << 8) | b;
}

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Covers left .. right - 1 and top .. bottom - 1.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

// A retained image of 32-bit RGB pixels, row-major with stride = width, one contiguous buffer
// that a window shows by wrapping the memory. The buffer holds 0xFFRRGGBB, the layout of Qt's
// Format_RGB32 (whose unused top byte must be 0xFF, or an alpha-backed window shows holes);
// colours in and out of the operations are 0x00RRGGBB. Every drawing operation clips.
class Canvas {
  public:
    Canvas() = default;
    Canvas(int width, int height, Rgb fill = 0);
    // A copy of 32-bit pixels whose top byte is ignored (0x??RRGGBB, `stride` in pixels).
    static Canvas FromPixels(int width, int height, const uint32_t* pixels, int stride);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* data() { return pixels_.data(); }
    const uint32_t* data() const { return pixels_.data(); }
    Rect Bounds() const { return {0, 0, width_, height_}; }

    // 0x00RRGGBB; outside the canvas reads as 0.
    Rgb Pixel(int x, int y) const;
    void SetPixel(int x, int y, Rgb color);
    void Fill(Rgb color);
    void FillRect(Rect rect, Rgb color);
    // One-pixel outline in `outline`, the interior in `fill`; right and bottom are exclusive.
    void DrawRectangle(Rect rect, Rgb outline, Rgb fill);

    // The current point and the solid one-pixel pen of move-to / line-to drawing.
    void MoveTo(int x, int y) { current_ = {x, y}; }
    Point CurrentPoint() const { return current_; }
    void SetPen(Rgb color) { pen_ = color; }
    Rgb Pen() const { return pen_; }
    // Every pixel of the segment from the current point except the end point, which becomes
    // the current point.
    void LineTo(int x, int y);

  private:
    void HorizontalRun(int64_t y, int64_t x0, int64_t x1, Rgb color);  // x0 .. x1 - 1, clipped
    void VerticalRun(int64_t x, int64_t y0, int64_t y1, Rgb color);    // y0 .. y1 - 1, clipped

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    Point current_;
    Rgb pen_ = 0;
};

// Copies `from` of `source` to `target` with its top left at `at`, clipped to both canvases.
void CopyRect(const Canvas& source, Rect from, Canvas& target, Point at);

// One copy of the window's paint: `from` of `source` goes to the client point `to`. The Qt
// window paints it with a single drawImage; CopyToWindow does the same into a canvas.
struct ImageCopy {
    const Canvas* source = nullptr;
    Rect from;
    Point to;
};

// Performs a copy into a canvas laid out like the window's client area.
void CopyToWindow(const ImageCopy& copy, Canvas& window);

}  // namespace vx
