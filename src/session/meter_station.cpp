#include "session/meter_station.h"

namespace vx {

MeterStation::MeterStation(Meter& m, WindowOps& window, Clock& clock, LogNoticeSink logNotices,
                           PanelTexts texts, OutputNoticeSink outputNotices)
    : meter(m),
      panels(window, std::move(texts)),
      logWriter(std::move(logNotices)),
      log(logWriter),
      plotter(meter.settings, nullptr),
      dataFile(outputNotices, [this] { return log.created(); }),
      // The data file's companions tell in the status line only, and nothing while the data
      // file itself is failing: a full disk is one message box, not one per file beside it.
      sideFiles(
          [this, outputNotices](const OutputNotice& n) {
              if (outputNotices && dataFile.file().LostLines() == 0) outputNotices({n.status, ""});
          },
          [this] { return log.created(); }),
      events(outputNotices) {
    // --events aimed at one of this measurement's own files: JSON appended there would spoil
    // it, so the events give way (told, and counted as lost).
    auto givesWay = [this](const char* what) {
        return [this, what](int fd) {
            if (events.file().Holds(fd))
                events.file().Abandon(std::string("it is this measurement's ") + what);
        };
    };
    logWriter.opened = givesWay("log");
    dataFile.file().opened = givesWay("data file");
    sideFiles.blocks().opened = givesWay("blocks file");
    sideFiles.runs().opened = givesWay("runs file");
    sideFiles.sidecar().opened = givesWay("settings file");
    meter.window = &window;
    meter.clock = &clock;
    meter.events.Attach(ListenerSlot::Presenter, &panels);
    meter.events.Attach(ListenerSlot::Log, &log);
    meter.events.Attach(ListenerSlot::TrendGraph, &plotter);
}

MeterStation::~MeterStation() {
    meter.events.Detach(&panels);
    meter.events.Detach(&log);
    meter.events.Detach(&plotter);
    meter.events.Detach(&dataFile);
    meter.events.Detach(&sideFiles);
    meter.events.Detach(&events);
}

void MeterStation::AttachOutputs(bool withDataFile, bool withEvents) {
    if (withDataFile) {
        meter.events.AttachAddition(&dataFile);
        meter.events.AttachAddition(&sideFiles);
    }
    if (withEvents) meter.events.AttachAddition(&events);
}

void MeterStation::SetTrendGraph(TrendGraphSink* graph) {
    meter.trend = graph;
    plotter.SetSink(graph);
}

}  // namespace vx
