#pragma once

#include <string>

#include "engine/capture_format.h"
#include "engine/clock.h"
#include "engine/counter_settings.h"
#include "engine/measurement_state.h"
#include "engine/sample_history.h"
#include "engine/scope_sink.h"
#include "engine/trend_graph_sink.h"
#include "engine/window_ops.h"

namespace vx {

class LogWriter;

// Program-wide names, formed at startup and by Start.
struct ProgramNames {
    std::string programFolder;  // with its trailing "/"
    std::string deviceName;
    std::string logFolder;
    std::string logBaseName;
    std::string logFilePath;
    std::string settingsFilePath;
};

// The records that exist once for the life of the program, and the services the engine calls.
// The window talks to the meter through this and the engine's free functions; the engine talks
// to the window only through `window`.
struct Meter {
    CounterSettings settings;
    MeasurementState state;
    SampleHistory history;
    CaptureBlock block;
    TrendPositions graph;
    ProgramNames names;

    WindowOps* window = nullptr;
    Clock* clock = nullptr;
    ScopeSink* scope = nullptr;       // null: no scope snapshots
    TrendGraphSink* trend = nullptr;  // null: no graph drawing
    LogWriter* log = nullptr;         // null: no log records
};

// One captured block after the device buffer went back: count it, condition it, scan it.
void ProcessCapturedBlock(Meter& meter);

}  // namespace vx
