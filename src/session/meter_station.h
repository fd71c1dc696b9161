#pragma once

#include "display/trend_plotter.h"
#include "log/log_writer.h"
#include "log/spec_log.h"
#include "present/meter.h"
#include "present/panel_presenter.h"

namespace vx {

// Begins, breaks and ends measurements; the blink of the log label.
struct MeasurementController {
    bool blinkOn = false;
    uint32_t stopTime = 0;  // clock at the last Stop
};

// The listeners every front end has, the window and the headless run alike: the panels, the log
// and the graph's plotter, attached to the meter's events in that order (additions attach after
// them); the meter is told its window and clock.
class MeterStation {
  public:
    MeterStation(Meter& meter, WindowOps& window, Clock& clock, LogNoticeSink logNotices = {},
                 PanelTexts texts = {});
    ~MeterStation();
    MeterStation(const MeterStation&) = delete;
    MeterStation& operator=(const MeterStation&) = delete;

    // The graph the plotter draws on and the settings dialog marks; null for none.
    void SetTrendGraph(TrendGraphSink* graph);

    Meter& meter;
    MeasurementController controller;
    PanelPresenter panels;
    LogWriter logWriter;
    SpecLog log;
    TrendPlotter plotter;
};

}  // namespace vx
