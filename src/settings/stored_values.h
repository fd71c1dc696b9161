#pragma once

#include <cstdint>
#include <string>

#include "engine/counter_settings.h"

namespace vx {

// What an integer read from the settings file becomes in the record. Every value the program
// writes comes back as it was; anything else (only a hand-edited file holds one) is brought to
// the nearest value the program works with, so no later division or loop can go wrong.
PulseShape PulseShapeFromFile(int32_t value);  // <= 0 Tone, >= 1 Pulse
int32_t FlagFromFile(int32_t value);           // <= 0 → 0, >= 1 → 1
double ZoomFromFile(int32_t value);            // <= 0 → 0.5, 1..10 kept, > 10 → 10
double ToneDeadTimeFromFile(int32_t ms);       // 0..80 ms
double PulseDeadTimeFromFile(int32_t us);      // 0..1000 µs, in ms
double TriggerDelayFromFile(int32_t ms);       // 0..10 ms
int16_t DcOffsetFromFile(int32_t value);       // the low 16 bits, signed
int32_t FactorFromFile(int32_t value);         // <= 0 → 1
int32_t TargetFromFile(int32_t value);         // the nearest listed target, halfway going up

// The value texts the file holds.
std::string ZoomText(double zoom);  // "0.5", or the zoom truncated
std::string IntText(int32_t value);
std::string WholeText(double value);  // truncated toward zero

}  // namespace vx
