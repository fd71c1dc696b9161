#pragma once

#include <cstdint>
#include <string>

#include "engine/meter.h"

namespace vx {

// Begins, breaks and ends measurements; the condition controls beside the scope; the blink.
struct MeasurementController {
    bool blinkOn = false;
    uint32_t stopTime = 0;  // clock at the last Stop
};

// Startup: the title, today's log folder inside `dataFolder` (ends in "/"), the placeholder log
// name and the settings file's path, from `meter.names.deviceName`.
void FormStartupNames(Meter& meter, const std::string& dataFolder);

// The initial display and state of a startup whose capture device opened.
void ShowInitialState(Meter& meter);

void OnStartClicked(Meter& meter, MeasurementController& controller);
void OnReStartClicked(Meter& meter, MeasurementController& controller);
void OnStopClicked(Meter& meter, MeasurementController& controller);

// Closing the program during a measurement: the Stop summary, then the log is closed.
void SummariseOnClose(Meter& meter);

// `radio` is Control::ToneRadio or Control::PulseRadio.
void OnPulseShapeClicked(Meter& meter, Control radio);
void OnFactorEdited(Meter& meter);
void OnTargetCountChanged(Meter& meter);
void OnBlinkTimer(Meter& meter, MeasurementController& controller);

// The fixed-count target for a selected list index (-1: none).
int32_t TargetForIndex(int index);

// Where `graphMinute` stands after a pause of `pauseMs` between Stop and Start.
int GraphMinuteAfterPause(int graphMinute, uint32_t pauseMs);

inline constexpr const char* kLogCreateFailedText = "データ保管用ファイルを準備できません";
inline constexpr int kLogCreateFailedCode = 400;

}  // namespace vx
