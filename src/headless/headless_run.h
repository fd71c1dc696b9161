#pragma once

#include "cli/command_line.h"

namespace vx {

// Exit codes of a run without a window.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailure = 1;  // the device, the recording, the data folder or the log
inline constexpr int kExitUsage = 2;

// Measures without a window: starts like the window (settings file, log folder, device), starts
// a measurement at once and runs until the recording ends, `--minutes` of sound are measured or
// SIGINT/SIGTERM/SIGHUP arrives; then the Stop summary, the log closed, the settings saved.
// stdout gets the lines of MeasurementReport (measurement_report.h); messages go to stderr.
int RunHeadless(const CommandLine& commandLine);

// "N: name" for every input device, the simulator and a recording given with --input included.
int ListDevices(const CommandLine& commandLine);

}  // namespace vx
