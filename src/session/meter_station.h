#pragma once

#include <vector>

#include "display/trend_plotter.h"
#include "log/log_writer.h"
#include "log/measurement_log.h"
#include "outputs/data_file_writer.h"
#include "outputs/json_events.h"
#include "outputs/side_files.h"
#include "present/meter.h"
#include "present/panel_presenter.h"
#include "session/station_output.h"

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
                 PanelTexts texts = {}, OutputNoticeSink outputNotices = {});
    ~MeterStation();
    MeterStation(const MeterStation&) = delete;
    MeterStation& operator=(const MeterStation&) = delete;

    // The graph the plotter draws on and the settings dialog marks; null for none.
    void SetTrendGraph(TrendGraphSink* graph);

    // The first additions: the data file beside each log (unless `dataFile` is false) and the
    // events (when `eventsFile` is given; OpenEvents opens it). Before every other addition.
    void AttachOutputs(bool dataFile, bool events);
    // The front end's other outputs, in one list for both front ends: each hears AfterBlocks in
    // the order attached. Not owned; an output leaves (RemoveOutput) before it goes.
    void AddOutput(StationOutput* output) { outputs_.push_back(output); }
    void RemoveOutput(StationOutput* output) { std::erase(outputs_, output); }
    // After the engine's batch of blocks: the one call of either front end.
    void AfterBlocks() {
        for (StationOutput* o : outputs_) o->AfterBlocks();
    }

    // "-" is stdout; false, with the reason, when the file cannot be opened.
    bool OpenEvents(const std::string& path, std::string* reason) {
        return events.Open(path, reason);
    }

    Meter& meter;
    MeasurementController controller;
    PanelPresenter panels;
    LogWriter logWriter;
    MeasurementLog log;
    TrendPlotter plotter;
    DataFileWriter dataFile;
    SideFilesWriter sideFiles;  // the blocks, the runs and the settings beside the data file
    JsonEvents events;

  private:
    std::vector<StationOutput*> outputs_;
};

}  // namespace vx
