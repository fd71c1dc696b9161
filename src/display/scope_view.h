#pragma once

#include <cstdint>

#include "display/canvas.h"
#include "display/layout.h"
#include "display/palette.h"
#include "display/scope_figures.h"
#include "engine/counter_settings.h"
#include "engine/scope_sink.h"
#include "present/window_ops.h"

namespace vx {

// The scope and its marker column, drawn into a retained image the window copies from.
//
// The image covers client x 14 .. 205, y 16 .. 119: a client pixel (x, y) is image pixel
// (x - 14, y - 16). The window paints RepaintArea::Scope with AreaCopy() (client rectangle
// kScopeAreaRect) and RepaintArea::ScopeMarker with MarkerCopy() (kScopeMarkerRect).
class ScopeView : public ScopeSink {
  public:
    static constexpr Point kOrigin{kScopeAreaRect.left, kScopeMarkerRect.top};
    static constexpr int kImageWidth = kScopeMarkerRect.right - kOrigin.x;               // 192
    static constexpr int kImageHeight = kScopeMarkerRect.bottom - kScopeMarkerRect.top;  // 104

    // Reads `triggerThreshold` when drawing and `polarityInverted` for the marker; `window`
    // may be null.
    ScopeView(const CounterSettings& settings, WindowOps* window,
              Rgb background = kWindowBackground);

    // The detector's snapshot: the figures for this block, then, if the stretch it asks for lies
    // inside the history, the drawing of it.
    void Snapshot(const SampleHistory& history, int32_t at, int32_t blockBytes) override;

    // Background, dead-time band, threshold line, zero line, trace, then the marker at the
    // returned level, which is kept; asks for the scope and the marker column to be repainted.
    // Returns the level of the last trace point, or, with no trace, max(0, 48 - thresholdPx).
    int32_t DrawScope(const SampleHistory* history, int32_t start, int32_t spanBytes,
                      int32_t frameBytes, int32_t channelCount, double zoom, int32_t deadTimePx,
                      int32_t delayPx);

    // Redraws the marker column: its background, the level line at 68 - level and the
    // triangle pointing onto it (down, or up when the polarity is inverted). DrawScope ends
    // with it; the window may call it with `markerLevel()` when painting the marker column,
    // so a polarity flip shows at once.
    void DrawMarker(int32_t scopeMarkerLevel);
    int32_t markerLevel() const { return markerLevel_; }

    // The scale the last snapshot drew with, for the mouse handlers.
    ScopeFigures& figures() { return figures_; }

    // The two areas of a paint, each one drawImage for the window.
    ImageCopy AreaCopy() const {
        return {&image_, SourceRect(kScopeAreaRect), {kScopeAreaRect.left, kScopeAreaRect.top}};
    }
    ImageCopy MarkerCopy() const {
        return {
            &image_, SourceRect(kScopeMarkerRect), {kScopeMarkerRect.left, kScopeMarkerRect.top}};
    }

    const Canvas& image() const { return image_; }
    Canvas& image() { return image_; }
    // Where in image() a client rectangle lies.
    static Rect SourceRect(Rect client);
    // The image's colour at a client pixel.
    Rgb ClientPixel(int x, int y) const { return image_.Pixel(x - kOrigin.x, y - kOrigin.y); }

  private:
    void DrawTrace(const uint8_t* samples, int64_t available, int32_t spanBytes, int32_t frameBytes,
                   int32_t channelCount, int32_t scale, int32_t& level);

    const CounterSettings& settings_;
    WindowOps* window_;
    Rgb background_;
    Canvas image_;
    ScopeFigures figures_;
    int32_t markerLevel_ = 0;
};

}  // namespace vx
