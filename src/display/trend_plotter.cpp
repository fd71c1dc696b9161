/*
 * Turns measurement events into graph positions and trace segments. A start moves the graph over
 * the pause and lines both traces up with it, a closed minute advances it by one, and a recorded
 * run plots at the minute reached without moving it.
 */
#include "display/trend_plotter.h"

#include "display/trace_height.h"

namespace vx {

// Whole minutes only: from minute 100 a pause of 119999 ms leads to 101. Past the right edge the
// graph restarts, so 1438 plus 5 minutes gives 0, not 3.
int GraphMinuteAfterPause(int graphMinute, uint32_t pauseMs) {
    if (graphMinute == 0) return 0;
    // Unsigned: a pause of 24.8 days or more cannot move the graph backwards.
    const uint64_t minutes = pauseMs / 1000u / 60u;
    const uint64_t moved = static_cast<uint64_t>(graphMinute) + minutes;
    return moved > static_cast<uint64_t>(kGraphMinutes) ? 0 : static_cast<int>(moved);
}

void TrendPlotter::ShowInitial() {
    positions_.graphMinute = 0;
    if (!sink_) return;
    sink_->DrawTraceSegment(Trace::Minute, 0, 0, 0, 0);
    sink_->DrawTraceSegment(Trace::FixedCount, 0, 0, 0, 0);
}

// The last heights are kept, so a trace's first segment starts at the height of its last drawn
// point.
void TrendPlotter::OnMeasurementStarted(const MeasurementStarted& e) {
    TrendPositions& g = positions_;
    g.graphMinute = GraphMinuteAfterPause(g.graphMinute, ElapsedMs(e.clockMs, e.lastStopMs));
    // The first point of each trace in this measurement joins where the graph stands.
    g.minuteTraceLastX = g.graphMinute;
    g.fixedTraceLastX = g.graphMinute;
}

void TrendPlotter::OnMinuteClosed(const MinuteClosed& e) {
    const CounterSettings& s = settings_;
    TrendPositions& g = positions_;
    g.graphMinute += 1;
    // Minute 1440 is still a valid position; only the step after it wraps.
    if (g.graphMinute > kGraphMinutes) g.graphMinute = 0;
    PlotTracePoint(
        sink_, Trace::Minute, s.plotMinuteTrace != 0,
        MinuteTraceHeight(s.graphUnit, s.cpmFullScaleIndex, e.count, s.doseFullScaleIndex, e.dose),
        g.graphMinute, g.minuteTraceLastX, g.minuteTraceLastHeight);
}

void TrendPlotter::OnRunEnded(const RunEnded& e) {
    // An unrecorded run leaves the last x alone too, so the next recorded one joins from the older
    // point.
    if (!e.recorded) return;
    const CounterSettings& s = settings_;
    TrendPositions& g = positions_;
    PlotTracePoint(
        sink_, Trace::FixedCount, s.plotFixedCountTrace != 0,
        FixedTraceHeight(s.graphUnit, s.cpmFullScaleIndex, e.cpm, s.doseFullScaleIndex, e.dose),
        g.graphMinute, g.fixedTraceLastX, g.fixedTraceLastHeight);
}

}  // namespace vx
