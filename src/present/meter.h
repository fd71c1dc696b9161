#pragma once

#include <string>

#include "engine/meter.h"
#include "present/window_ops.h"

namespace vx {

class TrendGraphSink;

// Program-wide names, formed at startup and by Start.
struct ProgramNames {
    std::string programFolder;  // with its trailing "/"
    std::string deviceName;
    std::string logFolder;
    std::string logBaseName;
    std::string logFilePath;
    std::string settingsFilePath;
};

// The counting engine's records with what the front end adds: the names, the window the
// presenter and the settings write into, and the graph the settings dialog marks.
struct Meter : MeterCore {
    ProgramNames names;
    WindowOps* window = nullptr;
    TrendGraphSink* trend = nullptr;  // null: no graph drawing
};

}  // namespace vx
