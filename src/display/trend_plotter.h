#pragma once

#include <cstdint>

#include "engine/counter_settings.h"
#include "engine/measurement_events.h"
#include "present/trend_graph_sink.h"

namespace vx {

// Where the two traces of the 24-hour graph stand.
struct TrendPositions {
    int graphMinute = 0;
    int minuteTraceLastX = 0;
    int minuteTraceLastHeight = 0;
    int fixedTraceLastX = 0;
    int fixedTraceLastHeight = 0;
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

// Where `graphMinute` stands after a pause of `pauseMs` between Stop and Start.
int GraphMinuteAfterPause(int graphMinute, uint32_t pauseMs);

// The graph's listener: moves `graphMinute` over a pause at Start and one step per closed
// minute, and plots a point per closed minute and per recorded run, with the heights of the
// graph settings at that moment.
class TrendPlotter final : public MeasurementListener {
  public:
    // `sink` may be null (nothing is drawn; the positions still move).
    TrendPlotter(const CounterSettings& settings, TrendGraphSink* sink)
        : settings_(settings), sink_(sink) {}

    void SetSink(TrendGraphSink* sink) { sink_ = sink; }
    TrendGraphSink* sink() const { return sink_; }

    // Startup: the graph at minute 0, and an empty segment per trace, which only asks for the
    // first repaint.
    void ShowInitial();

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnRunEnded(const RunEnded& e) override;

    TrendPositions& positions() { return positions_; }
    const TrendPositions& positions() const { return positions_; }

  private:
    const CounterSettings& settings_;
    TrendGraphSink* sink_;
    TrendPositions positions_;
};

}  // namespace vx
