#pragma once

#include <optional>

#include "engine/coincidence_counter.h"
#include "outputs/coincidence_file.h"
#include "outputs/coincidence_json.h"
#include "session/coincidence_status.h"
#include "session/meter_station.h"

namespace vx {

// Two tubes (--coincidence): the per-channel pass after the station's listeners, its file beside
// each log and its events in the events file. The fleet's listeners attach to `counter`.
class CoincidenceStation {
  public:
    // `events`: the events file is written (--events); `dataFile` false: no file beside the log;
    // `statusLine`: a window whose status line shows the tubes' figures (the engine's window).
    CoincidenceStation(MeterStation& station, const CoincidenceSettings& settings, bool dataFile,
                       bool events, OutputNoticeSink notices = {}, WindowOps* statusLine = nullptr);
    ~CoincidenceStation();
    CoincidenceStation(const CoincidenceStation&) = delete;
    CoincidenceStation& operator=(const CoincidenceStation&) = delete;

    CoincidenceCounter counter;
    CoincidenceFileWriter file;
    CoincidenceJson json;
    std::optional<TubesStatus> status;

  private:
    MeasurementBus& bus_;
};

}  // namespace vx
