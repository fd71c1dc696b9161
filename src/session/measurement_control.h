#pragma once

#include <cstdint>
#include <string>

#include "session/meter_station.h"

namespace vx {

// Startup: the title, today's log folder inside `dataFolder` (ends in "/"), the placeholder log
// name and the settings file's path, from `meter.names.deviceName`.
void FormStartupNames(MeterStation& station, const std::string& dataFolder);

// The initial display and state of a startup whose capture device opened.
void ShowInitialState(MeterStation& station);

void OnStartClicked(MeterStation& station);
void OnReStartClicked(MeterStation& station);
void OnStopClicked(MeterStation& station);

// Closing the program during a measurement: the Stop summary, then the log is closed.
void SummariseOnClose(MeterStation& station);

// `radio` is Control::ToneRadio or Control::PulseRadio.
void OnPulseShapeClicked(Meter& meter, Control radio);
void OnFactorEdited(Meter& meter);
void OnTargetCountChanged(Meter& meter);
void OnBlinkTimer(MeterStation& station);

// The fixed-count target for a selected list index (-1: none).
int32_t TargetForIndex(int index);

}  // namespace vx
