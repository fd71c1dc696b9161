/*
 * Converts integers from the settings file into the record's types, clamping times and remapping a
 * few special values, and formats numbers back into file text without keeping any state.
 */
#include "settings/stored_values.h"

#include <algorithm>
#include <cstdio>

#include "engine/pulse_detector.h"

namespace vx {

namespace {

constexpr int32_t kMaxSpanUs = 1000 * kMaxSpanMs;

}  // namespace

PulseShape PulseShapeFromFile(int32_t value) {
    return static_cast<PulseShape>(value);
}

int32_t FlagFromFile(int32_t value) {
    return value;
}

double ZoomFromFile(int32_t value) {
    return value == 0 ? 0.5 : value;
}

double ToneDeadTimeFromFile(int32_t ms) {
    return std::clamp(ms, 0, kMaxSpanMs);
}

double PulseDeadTimeFromFile(int32_t us) {
    // The clamp works in microseconds, before the scaling: 1500 becomes 1.5 ms.
    return std::clamp(us, 0, kMaxSpanUs) * 0.001;
}

double TriggerDelayFromFile(int32_t ms) {
    return std::clamp(ms, 0, kMaxSpanMs);
}

int16_t DcOffsetFromFile(int32_t value) {
    // Masking in unsigned arithmetic keeps the bit pattern: 65535 gives -1 and 40000 gives -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

int32_t FactorFromFile(int32_t value) {
    return ClampFactor(value);
}

int32_t TargetFromFile(int32_t value) {
    return value;
}

std::string ZoomText(double zoom) {
    // Truncation would drop the half, so this zoom needs its own text.
    if (zoom == 0.5) return "0.5";
    return IntText(TruncToInt(zoom));
}

std::string IntText(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string WholeText(double value) {
    return IntText(TruncToInt(value));
}

}  // namespace vx
