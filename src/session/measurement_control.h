#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// The user typed `text` into the factor's edit box (the program's own changes are no typing); its
// first nine characters are read.
inline constexpr int kFactorTextChars = 9;
void OnFactorTyped(Meter& meter, std::string_view text);
void OnTargetCountChanged(Meter& meter);
void OnBlinkTimer(MeterStation& station);

}  // namespace vx
