/*
 * Draws into a buffer of 32-bit pixels, storing colours with the top byte set to 0xFF. Filled
 * areas and straight lines go through HorizontalRun and VerticalRun, which do the clipping, while
 * LineTo steps slanted lines pixel by pixel. LineTo also moves the current point, so a row of
 * calls draws a connected line. CopyRect moves blocks between canvases as raw pixels, without
 * converting colours.
 */
#include "display/canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace vx {

namespace {

constexpr Rgb kColorMask = 0x00FFFFFFu;
constexpr uint32_t kOpaque = 0xFF000000u;

// A colour as the buffer holds it.
uint32_t Stored(Rgb color) {
    return color | kOpaque;
}

// A negative size becomes 0, which gives a canvas without pixels on which drawing does nothing.
int ClampedSize(int v) {
    return std::max(v, 0);
}

// The same rectangle with every edge inside 0 .. limit.
Rect Clip(Rect r, int width, int height) {
    // Each edge is clamped by itself, so a rectangle wholly outside collapses: on a width of 800,
    // edges 900 and 950 both become 800.
    r.left = std::clamp(r.left, 0, width);
    r.right = std::clamp(r.right, 0, width);
    r.top = std::clamp(r.top, 0, height);
    r.bottom = std::clamp(r.bottom, 0, height);
    return r;
}

}  // namespace

// The buffer's size is taken from the clamped members, which relies on the class declaring width_
// and height_ before pixels_.
Canvas::Canvas(int width, int height, Rgb fill)
    : width_(ClampedSize(width)),
      height_(ClampedSize(height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), Stored(fill)) {}

// The source must hold `height` rows, `stride` pixels apart. The copy is packed, so its own rows
// are width_ apart whatever the stride was.
Canvas Canvas::FromPixels(int width, int height, const uint32_t* pixels, int stride) {
    Canvas c(width, height);
    for (int y = 0; y < c.height_; ++y) {
        const uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        uint32_t* out = c.data() + static_cast<std::ptrdiff_t>(y) * c.width_;
        for (int x = 0; x < c.width_; ++x) out[x] = row[x] | kOpaque;
    }
    return c;
}

Rgb Canvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * width_ + x] & kColorMask;
}

void Canvas::SetPixel(int x, int y, Rgb color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = Stored(color);
}

void Canvas::Fill(Rgb color) {
    std::fill(pixels_.begin(), pixels_.end(), Stored(color));
}

void Canvas::FillRect(Rect rect, Rgb color) {
    const Rect r = Clip(rect, width_, height_);
    for (int y = r.top; y < r.bottom; ++y) HorizontalRun(y, r.left, r.right, color);
}

// An empty or reversed rectangle draws nothing, not even an outline.
void Canvas::DrawRectangle(Rect r, Rgb outline, Rgb fill) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    // The clipped copy only limits which rows are visited. The columns and the outline use the
    // unclipped edges, so a side that lies off the canvas is not drawn along its border.
    const Rect inner = Clip(r, width_, height_);
    for (int y = inner.top; y < inner.bottom; ++y)
        HorizontalRun(y, int64_t{r.left} + 1, int64_t{r.right} - 1, fill);
    // The outline has to follow the fill, which also covers the inner part of the top and bottom
    // rows. The 64-bit sums keep edges near the int limits from overflowing.
    HorizontalRun(r.top, r.left, r.right, outline);
    HorizontalRun(int64_t{r.bottom} - 1, r.left, r.right, outline);
    VerticalRun(r.left, r.top, r.bottom, outline);
    VerticalRun(int64_t{r.right} - 1, r.top, r.bottom, outline);
}

void Canvas::HorizontalRun(int64_t y, int64_t x0, int64_t x1, Rgb color) {
    if (y < 0 || y >= height_) return;
    // A reversed range leaves n at zero or below, so neither loop runs.
    const int64_t from = std::clamp<int64_t>(x0, 0, width_);
    const int64_t to = std::clamp<int64_t>(x1, 0, width_);
    uint32_t* p = pixels_.data() + static_cast<size_t>(y) * width_ + from;
    const uint32_t value = Stored(color);
    int64_t n = to - from;
    // Eight pixels a step: a loop of known length is vectorised at -O2, an open std::fill is not
    // (the scope's background alone is 17 000 pixels ten times a second).
    for (; n >= 8; n -= 8, p += 8)
        for (int i = 0; i < 8; ++i) p[i] = value;
    for (; n > 0; --n) *p++ = value;
}

void Canvas::VerticalRun(int64_t x, int64_t y0, int64_t y1, Rgb color) {
    if (x < 0 || x >= width_) return;
    const int64_t from = std::clamp<int64_t>(y0, 0, height_);
    const int64_t to = std::clamp<int64_t>(y1, 0, height_);
    uint32_t* p = pixels_.data() + static_cast<size_t>(from) * width_ + x;
    for (int64_t y = from; y < to; ++y, p += width_) *p = Stored(color);
}

void Canvas::LineTo(int x, int y) {
    // The current point moves before any early return, so the next segment starts in the right
    // place even when this one draws nothing.
    const Point from = current_;
    current_ = {x, y};
    const int64_t dx = static_cast<int64_t>(x) - from.x;
    const int64_t dy = static_cast<int64_t>(y) - from.y;
    if (dx == 0 && dy == 0) return;
    // Straight lines as runs: the common case of the scope's strokes and the grid.
    if (dy == 0) {
        // Going left, the run is shifted by one to keep the start and leave out the end: from 10
        // to 6 it covers 7 to 10. Upward lines below do the same.
        if (dx > 0)
            HorizontalRun(y, from.x, x, pen_);
        else
            HorizontalRun(y, int64_t{x} + 1, int64_t{from.x} + 1, pen_);
        return;
    }
    if (dx == 0) {
        if (dy > 0)
            VerticalRun(x, from.y, y, pen_);
        else
            VerticalRun(x, int64_t{y} + 1, int64_t{from.y} + 1, pen_);
        return;
    }
    // Midpoint stepping along the major axis, starting at the first step that can be on the
    // canvas, so a segment with far-away ends costs no more than one across the canvas.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // From here the line is described by its longer and shorter direction, so one loop serves all
    // slopes; at 45 degrees x counts as the longer.
    const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int64_t majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int64_t minorStep = (xMajor ? dy : dx) > 0 ? 1 : -1;
    const int64_t majorStart = xMajor ? from.x : from.y;
    const int64_t minorStart = xMajor ? from.y : from.x;
    const int64_t majorLimit = xMajor ? width_ : height_;

    // Steps k in [first, last) have their major coordinate inside 0 .. majorLimit - 1.
    int64_t first = 0, last = major;
    // With a start of -50, a limit of 800 and 2000 steps, k runs from 50 to 849, which is
    // coordinate 0 to 799.
    if (majorStep > 0) {
        first = std::max<int64_t>(first, -majorStart);
        last = std::min<int64_t>(last, majorLimit - majorStart);
    } else {
        // Downward the bounds mirror: from 900 with a limit of 800, k starts at 101, which is
        // coordinate 799, and stops at 900 at the latest.
        first = std::max<int64_t>(first, majorStart - (majorLimit - 1));
        last = std::min<int64_t>(last, majorStart + 1);
    }
    if (first >= last) return;

    const int64_t twiceMajor = 2 * major;
    // first × minor can pass 2^63 for ends near the int range.
    __extension__ using Wide = __int128;
    // The minor offset at step k is k × minor / major rounded to the nearest whole number; adding
    // `major` before dividing by twice that supplies the half. From (0,0) to (5,2) the rows are 0,
    // 0, 1, 1, 2. Starting from `first` gives the same pixels as stepping there from 0.
    const Wide start = Wide{2} * first * minor + major;
    int64_t offset = static_cast<int64_t>(start / twiceMajor);
    int64_t rest = static_cast<int64_t>(start % twiceMajor);
    const uint32_t color = Stored(pen_);
    for (int64_t k = first; k < last; ++k) {
        const int64_t a = majorStart + majorStep * k;
        const int64_t b = minorStart + minorStep * offset;
        const int64_t px = xMajor ? a : b;
        const int64_t py = xMajor ? b : a;
        // The range of k bounds only the major coordinate; the minor one can still be off the
        // canvas.
        if (px >= 0 && px < width_ && py >= 0 && py < height_)
            pixels_[static_cast<size_t>(py) * width_ + static_cast<size_t>(px)] = color;
        rest += 2 * minor;
        // One subtraction is enough, since minor is at most major and rest therefore grows by no
        // more than twiceMajor a step.
        if (rest >= twiceMajor) {
            rest -= twiceMajor;
            ++offset;
        }
    }
}

void CopyRect(const Canvas& source, Rect from, Canvas& target, Point at) {
    // Clip against the source, then against the target, moving the other side along.
    Rect src = from;
    Point dst = at;
    // The target point must move before the edge is reset: a left edge of -3 aimed at x = 10
    // becomes edge 0 aimed at 13.
    if (src.left < 0) dst.x -= src.left, src.left = 0;
    if (src.top < 0) dst.y -= src.top, src.top = 0;
    src.right = std::min(src.right, source.width());
    src.bottom = std::min(src.bottom, source.height());
    // A target x of -4 skips the first four source columns and starts at 0.
    if (dst.x < 0) src.left -= dst.x, dst.x = 0;
    if (dst.y < 0) src.top -= dst.y, dst.y = 0;
    // The room left in the target depends on the final src.left and dst.x, so this comes after
    // both have been adjusted.
    src.right = std::min(src.right, src.left + target.width() - dst.x);
    src.bottom = std::min(src.bottom, src.top + target.height() - dst.y);
    if (src.right <= src.left || src.bottom <= src.top) return;
    const size_t bytes = static_cast<size_t>(src.width()) * sizeof(uint32_t);
    for (int y = src.top; y < src.bottom; ++y) {
        const uint32_t* in = source.data() + static_cast<size_t>(y) * source.width() + src.left;
        uint32_t* out =
            target.data() + static_cast<size_t>(dst.y + y - src.top) * target.width() + dst.x;
        std::memmove(out, in, bytes);  // the two may be one canvas
    }
}

// A copy without a source leaves the window as it is.
void CopyToWindow(const ImageCopy& copy, Canvas& window) {
    if (copy.source) CopyRect(*copy.source, copy.from, window, copy.to);
}

}  // namespace vx
