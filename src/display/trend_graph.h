#pragma once

#include "display/canvas.h"
#include "display/graph_bitmaps.h"
#include "display/layout.h"
#include "display/trend_plotter.h"
#include "engine/counter_settings.h"
#include "present/window_ops.h"

namespace vx {

// What the trackbar reports.
enum class GraphScrollAction { ThumbDrag, Other };

// The 24-hour trend graph: a retained image that starts as the grid and receives every segment
// and unit-change label, the scroll offset of the view, and the two copies of a paint. Its
// repaint requests (RepaintArea::Graph) cover the strip and the view, kGraphStripAndViewRect.
class TrendGraph : public TrendGraphSink {
  public:
    // Reads the graph fields of `settings` and `graphMinute` of `positions`; `window` may be
    // null. The first strip of `bitmaps.strips` is bitmap 121; the grid becomes the image.
    TrendGraph(const CounterSettings& settings, const TrendPositions& positions, WindowOps* window,
               GraphBitmaps bitmaps = MakeGraphBitmaps());

    // A line from (fromX, fromHeight) to (toX, toHeight) without its end point, x clamped to
    // 0 .. 1440 and heights to 0 .. 207; a segment running back (the wrap of `graphMinute`
    // from 1440 to 0) is not drawn. Asks for the graph to be repainted either way.
    void DrawTraceSegment(Trace trace, int fromX, int toX, int fromHeight, int toHeight) override;
    // Stamps the unit-change label just left of `graphMinute` (nothing at minute 0).
    void DrawUnitChangeMarker() override;

    // Only a thumb drag moves the view.
    void OnGraphScroll(GraphScrollAction action, int position);
    int scrollOffset() const { return scrollOffset_; }

    // The 350 columns of the graph image from the scroll offset, to (40, 135).
    ImageCopy ViewCopy() const;
    // The scale strip of the current unit and full scale, to (14, 135).
    ImageCopy StripCopy() const;

    const Canvas& image() const { return image_; }
    const GraphBitmaps& bitmaps() const { return bitmaps_; }

  private:
    const CounterSettings& settings_;
    const TrendPositions& positions_;
    WindowOps* window_;
    GraphBitmaps bitmaps_;
    Canvas image_;
    int scrollOffset_ = 0;
};

}  // namespace vx
