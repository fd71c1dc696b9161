/*
 * Draws the pulse scope into a retained canvas that stands for part of the client area, shifted by
 * kOrigin. Snapshot turns a trigger position into a scale and a stretch of history, and DrawScope
 * repaints the image in layers: background, dead-time band, threshold and zero lines, trace, and
 * last the marker at the level the trace ended on. Without a window the image is still drawn, but
 * no repaint is requested.
 */
#include "display/scope_view.h"

#include <algorithm>

#include "display/scope_scale.h"
#include "engine/capture_format.h"
#include "engine/sample_history.h"

namespace vx {

namespace {

// Canvas coordinates of a client point.
constexpr int X(int clientX) {
    return clientX - ScopeView::kOrigin.x;
}
constexpr int Y(int clientY) {
    return clientY - ScopeView::kOrigin.y;
}

// Limits the two widths before they are added, so that extreme settings cannot overflow the 32-bit
// sum.
constexpr int32_t kMaxSpanPx = 1 << 20;

}  // namespace

ScopeView::ScopeView(const CounterSettings& settings, WindowOps* window, Rgb background)
    : settings_(settings),
      window_(window),
      background_(background),
      image_(kImageWidth, kImageHeight, background) {}

Rect ScopeView::SourceRect(Rect client) {
    return {X(client.left), Y(client.top), X(client.right), Y(client.bottom)};
}

void ScopeView::Snapshot(const SampleHistory& history, int32_t at, int32_t blockBytes) {
    UpdateScopeFigures(settings_, blockBytes, figures_);
    const ScopeShot shot = PlanScopeShot(settings_, at, blockBytes);
    // The figures are already updated at this point, but the image and the marker keep their
    // previous state.
    if (!shot.fits) return;
    DrawScope(&history, shot.start, shot.spanBytes, kBlockAlign, kChannelCount,
              settings_.amplitudeZoom, DeadTimeBandPx(settings_, figures_),
              figures_.triggerDelayPx);
}

int32_t ScopeView::DrawScope(const SampleHistory* history, int32_t start, int32_t spanBytes,
                             int32_t frameBytes, int32_t channelCount, double zoom,
                             int32_t deadTimePx, int32_t delayPx) {
    Canvas& c = image_;
    // The column left of the background and the row below it only ever hold this drawing's
    // band outline and clamped trace points.
    c.FillRect(SourceRect({kScopeAreaRect.left, kScopeY, kScopeX, kScopeAreaRect.bottom}),
               background_);
    c.FillRect(
        SourceRect({kScopeX, kScopeBackgroundRect.bottom, kMarkerColumnX, kScopeAreaRect.bottom}),
        background_);
    c.DrawRectangle(SourceRect(kScopeBackgroundRect), kBlack, kBlack);

    const int32_t scale = ScopeScale(zoom);
    const int32_t thresholdPx = ThresholdPx(settings_.triggerThreshold, scale);

    const int32_t d = std::min(std::clamp(delayPx, -kMaxSpanPx, kMaxSpanPx), kScopeWidth);
    // A delay of 17 and a dead time of 88 give d = 17 and r = 107, a band from x 31 up to 124.
    // With r at its limit of 176 the band reaches x 193, into the marker column, which DrawMarker
    // clears later.
    const int32_t r =
        std::min(d + std::clamp(deadTimePx, -kMaxSpanPx, kMaxSpanPx) + 2, kScopeWidth);
    c.DrawRectangle(
        SourceRect({kScopeX + d - 1, kScopeY, kScopeX + r + 2, kScopeBackgroundRect.bottom}),
        kBlack, kDeadBandFill);

    // A threshold above the scope's range is drawn at its top edge.
    const int32_t fromTop = std::max(0, kScopeHalfHeight - thresholdPx);
    const int ty = kScopeY + fromTop;
    c.SetPen(kThresholdLine);
    c.MoveTo(X(kScopeX), Y(ty));
    c.LineTo(X(kMarkerColumnX), Y(ty));

    c.SetPen(kZeroLine);
    c.MoveTo(X(kScopeX), Y(kScopeZeroY));
    c.LineTo(X(kMarkerColumnX), Y(kScopeZeroY));

    // DrawTrace only extends a line, so its starting point has to be set here.
    c.MoveTo(X(kScopeX), Y(kScopeZeroY));
    c.SetPen(kScopeTrace);
    // With no trace the marker starts at the threshold's distance from the top.
    int32_t level = std::min(fromTop, kScopeHalfHeight);
    if (frameBytes > 0 && history && start >= 0 && start < kHistoryBytes) {
        DrawTrace(history->storage.data() + start, kHistoryBytes - start, spanBytes, frameBytes,
                  channelCount, scale, level);
    }

    // The retained image stays whole: the marker follows the level kept for the next paint.
    markerLevel_ = level;
    DrawMarker(level);
    if (window_) {
        window_->RequestRepaint(RepaintArea::Scope);
        window_->RequestRepaint(RepaintArea::ScopeMarker);
    }
    return level;
}

void ScopeView::DrawTrace(const uint8_t* samples, int64_t available, int32_t spanBytes,
                          int32_t frameBytes, int32_t channelCount, int32_t scale, int32_t& level) {
    // Frames per column: 17640 bytes of 4-byte frames are 4410 frames, so 25 fall in each of the
    // 176 columns and the 10 left over are not drawn. A short span still advances one frame per
    // column.
    const int32_t n = std::max(1, spanBytes / frameBytes / kScopeWidth);
    const int32_t secondChannel = frameBytes / 2;
    // A frame is read only when both of its samples lie inside the history.
    const int64_t lastRead = channelCount >= 2 ? secondChannel + 2 : 2;
    int64_t offset = 0;
    Canvas& c = image_;
    for (int col = 0; col < kScopeWidth; ++col) {
        const int x = X(kScopeX + col);
        for (int32_t i = 0; i < n; ++i, offset += frameBytes) {
            // Running out of history ends the trace early; level keeps the last plotted value for
            // the marker.
            if (offset + lastRead > available) return;
            const uint8_t* frame = samples + offset;
            int32_t v = ReadSample(frame);
            if (channelCount >= 2) v += ReadSample(frame + secondChannel);
            // A level of 48 is the scope's top row, and -48 is the row just below its background.
            level = std::clamp(v / scale, -kScopeHalfHeight, kScopeHalfHeight);
            c.LineTo(x, Y(kScopeZeroY - level));
        }
    }
}

void ScopeView::DrawMarker(int32_t scopeMarkerLevel) {
    Canvas& c = image_;
    c.FillRect(SourceRect(kScopeMarkerRect), background_);
    const int y = kScopeZeroY - std::clamp(scopeMarkerLevel, -1000, 1000);
    // The triangle's tip touches the level line, with its base 10 rows above it, or below it when
    // the polarity is inverted.
    const int b = settings_.polarityInverted == 0 ? y - 10 : y + 10;
    c.SetPen(kBlack);
    c.MoveTo(X(kMarkerColumnX), Y(y));
    c.LineTo(X(kScopeMarkerRect.right), Y(y));
    c.MoveTo(X(199), Y(y));
    c.LineTo(X(195), Y(b));
    c.LineTo(X(203), Y(b));
    c.LineTo(X(199), Y(y));
}

}  // namespace vx
