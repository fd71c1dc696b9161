#include "settings/stored_values.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "engine/pulse_detector.h"

namespace vx {

namespace {

constexpr std::array<int32_t, 7> kTargets{10, 20, 50, 100, 200, 500, 1000};

constexpr int32_t kMaxZoom = 10;
constexpr int32_t kMaxToneDeadTimeMs = 80;
constexpr int32_t kMaxPulseDeadTimeUs = 1000;
constexpr int32_t kMaxTriggerDelayMs = 10;

}  // namespace

PulseShape PulseShapeFromFile(int32_t value) {
    return value <= 0 ? PulseShape::Tone : PulseShape::Pulse;
}

int32_t FlagFromFile(int32_t value) {
    return value <= 0 ? 0 : 1;
}

double ZoomFromFile(int32_t value) {
    // 0 is how "0.5" reads back; a zoom below it would turn the scope over.
    if (value <= 0) return 0.5;
    return std::min(value, kMaxZoom);
}

double ToneDeadTimeFromFile(int32_t ms) {
    return std::clamp(ms, 0, kMaxToneDeadTimeMs);
}

double PulseDeadTimeFromFile(int32_t us) {
    return std::clamp(us, 0, kMaxPulseDeadTimeUs) * 0.001;
}

double TriggerDelayFromFile(int32_t ms) {
    return std::clamp(ms, 0, kMaxTriggerDelayMs);
}

int16_t DcOffsetFromFile(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

int32_t FactorFromFile(int32_t value) {
    return value <= 0 ? 1 : value;
}

int32_t TargetFromFile(int32_t value) {
    int32_t best = kTargets.front();
    for (int32_t t : kTargets) {
        const int64_t d = std::abs(int64_t{value} - t);
        const int64_t bestD = std::abs(int64_t{value} - best);
        if (d <= bestD) best = t;  // the later (larger) entry wins a tie
    }
    return best;
}

std::string ZoomText(double zoom) {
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
