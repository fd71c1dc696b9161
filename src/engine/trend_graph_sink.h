#pragma once

namespace vx {

enum class Trace { Minute = 0, FixedCount = 1 };

inline constexpr int kGraphMinutes = 1440;

// Where the two traces of the 24-hour graph stand.
struct TrendPositions {
    int graphMinute = 0;
    int minuteTraceLastX = 0;
    int minuteTraceLastHeight = 0;
    int fixedTraceLastX = 0;
    int fixedTraceLastHeight = 0;
};

// What the measurements draw on the trend graph.
class TrendGraphSink {
public:
    virtual ~TrendGraphSink() = default;
    virtual void DrawTraceSegment(Trace trace, int fromX, int toX, int fromHeight,
                                  int toHeight) = 0;
    virtual void DrawUnitChangeMarker() = 0;
};

// One new point of a trace at `x`: drawn from the trace's last point when the trace is plotted;
// the last x moves either way, the last height only with a drawn point.
inline void PlotTracePoint(TrendGraphSink* trend, Trace trace, bool plotted, int height, int x,
                           int& lastX, int& lastHeight) {
    if (plotted) {
        if (trend) trend->DrawTraceSegment(trace, lastX, x, lastHeight, height);
        lastHeight = height;
    }
    lastX = x;
}

}  // namespace vx
