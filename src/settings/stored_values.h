#pragma once

#include <cstdint>
#include <string>

#include "engine/counter_settings.h"

namespace vx {

// A dead time or delay beyond this is no setting but a typing slip: its frame count would
// overflow. Real counters need up to a few milliseconds more than the dialog offers.
inline constexpr int32_t kMaxSpanMs = 10'000;

// What an integer read from the settings file becomes in the record: the value as it stands,
// since the program reads every flag and shape as it comes (only 1 inverts, only 1 opens the
// log, any shape but 0 is a pulse). Only what would break the arithmetic is held back.
PulseShape PulseShapeFromFile(int32_t value);  // kept, 0 is Tone
int32_t FlagFromFile(int32_t value);           // kept
double ZoomFromFile(int32_t value);            // 0 (how "0.5" reads back) → 0.5, else kept
double ToneDeadTimeFromFile(int32_t ms);       // 0 .. 10 s
double PulseDeadTimeFromFile(int32_t us);      // 0 .. 10 s, in ms
double TriggerDelayFromFile(int32_t ms);       // 0 .. 10 s
int16_t DcOffsetFromFile(int32_t value);       // the low 16 bits, signed
int32_t FactorFromFile(int32_t value);         // <= 0 → 1: every dose divides by it
int32_t TargetFromFile(int32_t value);         // kept

// The value texts the file holds.
std::string ZoomText(double zoom);  // "0.5", or the zoom truncated
std::string IntText(int32_t value);
std::string WholeText(double value);  // truncated toward zero

}  // namespace vx
