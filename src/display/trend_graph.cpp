/*
 * Holds the whole graph as one wide image that gains segments and labels and is never redrawn from
 * stored data. Drawing and scrolling only change this state and ask the window for a repaint; the
 * window then fetches the view and the strip as copy descriptions. These point into this object's
 * canvases, so they are usable only while it lives.
 */
#include "display/trend_graph.h"

#include <algorithm>
#include <utility>

#include "display/palette.h"

namespace vx {

// bitmaps_ must stay declared before image_: members are initialised in declaration order, and the
// grid is taken out of the bitmaps already moved in. Afterwards bitmaps().grid is a default
// canvas.
TrendGraph::TrendGraph(const CounterSettings& settings, const TrendPositions& positions,
                       WindowOps* window, GraphBitmaps bitmaps)
    : settings_(settings),
      positions_(positions),
      window_(window),
      bitmaps_(std::move(bitmaps)),
      // The grid is only ever the image's start: kept twice it would hold 1.3 MB for nothing.
      image_(std::exchange(bitmaps_.grid, Canvas())) {}

void TrendGraph::DrawTraceSegment(Trace trace, int fromX, int toX, int fromHeight, int toHeight) {
    const int x0 = std::clamp(fromX, 0, kGraphMinutes);
    const int x1 = std::clamp(toX, 0, kGraphMinutes);
    const int h0 = std::clamp(fromHeight, 0, kGraphMaxHeight);
    const int h1 = std::clamp(toHeight, 0, kGraphMaxHeight);
    // After the wrap the trace goes on from x 0 instead of crossing the whole image.
    if (x1 >= x0) {
        image_.SetPen(trace == Trace::Minute ? kMinuteTraceColor : kFixedTraceColor);
        // Heights count upwards and rows downwards, hence the subtraction: height 50 lies 50 rows
        // above the baseline row.
        image_.MoveTo(kGraphXOrigin + x0, kGraphBaselineRow - h0);
        image_.LineTo(kGraphXOrigin + x1, kGraphBaselineRow - h1);
    }
    if (window_) window_->RequestRepaint(RepaintArea::Graph);
}

void TrendGraph::DrawUnitChangeMarker() {
    const int minute = positions_.graphMinute;
    if (minute == 0) return;
    const Canvas& label = bitmaps_.unitLabel;
    // Taking off the label's width puts its right edge at the current minute, over the part of the
    // graph already passed.
    CopyRect(
        label, label.Bounds(), image_,
        {kGraphXOrigin + std::clamp(minute, 0, kGraphMinutes) - kUnitLabelWidth, kUnitLabelTop});
    if (window_) window_->RequestRepaint(RepaintArea::Graph);
}

void TrendGraph::OnGraphScroll(GraphScrollAction action, int position) {
    if (action != GraphScrollAction::ThumbDrag) return;
    scrollOffset_ = std::clamp(position, 0, kGraphScrollMax);
    if (window_) window_->RequestRepaint(RepaintArea::Graph);
}

ImageCopy TrendGraph::ViewCopy() const {
    return {&image_,
            {scrollOffset_, 0, scrollOffset_ + kGraphViewWidth, kGraphImageHeight},
            {kGraphViewX, kGraphViewY}};
}

ImageCopy TrendGraph::StripCopy() const {
    const int id = StripBitmapId(settings_.graphUnit, settings_.cpmFullScaleIndex,
                                 settings_.doseFullScaleIndex);
    // Strip ids are consecutive, so id 123 with a first id of 121 is strips[2].
    const Canvas& strip = bitmaps_.strips[static_cast<size_t>(id - kFirstStripBitmapId)];
    return {&strip, strip.Bounds(), {kStripX, kGraphViewY}};
}

}  // namespace vx
