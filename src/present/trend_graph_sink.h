#pragma once

namespace vx {

enum class Trace { Minute = 0, FixedCount = 1 };

inline constexpr int kGraphMinutes = 1440;

// What the plotter draws on the trend graph, and the mark the settings dialog stamps on it.
class TrendGraphSink {
  public:
    virtual ~TrendGraphSink() = default;
    virtual void DrawTraceSegment(Trace trace, int fromX, int toX, int fromHeight,
                                  int toHeight) = 0;
    virtual void DrawUnitChangeMarker() = 0;
};

}  // namespace vx
