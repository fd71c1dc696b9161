#pragma once

#include <cstdint>

namespace vx {

enum class PulseShape : int32_t { Tone = 0, Pulse = 1 };
enum class GraphUnit : int32_t { Cpm = 0, DoseRate = 1 };

// The user's settings: one record, read directly by every subsystem. A change applies from the
// next captured block. A new record is all zero except `pulseShape`.
struct CounterSettings {
    PulseShape pulseShape = PulseShape::Pulse;
    int32_t polarityInverted = 0;
    double amplitudeZoom = 0.0;
    int32_t triggerThreshold = 0;
    double toneDeadTimeMs = 0.0;
    double pulseDeadTimeMs = 0.0;
    double triggerDelayMs = 0.0;
    int16_t dcOffset = 0;
    int32_t conversionFactor = 0;
    int32_t fixedCountTarget = 0;
    int32_t openLogAfterStop = 0;
    int32_t deviceIndex = 0;
    GraphUnit graphUnit = GraphUnit::Cpm;
    int32_t cpmFullScaleIndex = 0;
    int32_t doseFullScaleIndex = 0;
    int32_t plotMinuteTrace = 0;
    int32_t plotFixedCountTrace = 0;

    bool operator==(const CounterSettings&) const = default;
};

// The values of the eleven stored settings at main-window creation. The caller syncs the
// condition controls afterwards.
void ApplyStartupSettings(CounterSettings& settings);

// The graph fields, set at the end of a startup whose capture device opened.
void ApplyStartupGraphSettings(CounterSettings& settings);

// The values a key missing from the settings file takes.
struct MissingKeyValues {
    int32_t pulseShape = 1;
    int32_t polarityInverted = 0;
    int32_t amplitudeZoom = 2;
    int32_t triggerThreshold = 8000;
    int32_t toneDeadTimeMs = 30;
    int32_t pulseDeadTimeUs = 500;
    int32_t triggerDelayMs = 5;
    int32_t dcOffset = 0;
    int32_t conversionFactor = 150;
    int32_t fixedCountTarget = 100;
    int32_t openLogAfterStop = 1;
};
inline constexpr MissingKeyValues kMissingKeyValues{};

// The values the settings dialog's "Default" button sets (it leaves `pulseShape` and
// `deviceIndex` alone and sets both dead times whatever the shape).
struct DialogDefaults {
    int32_t polarityInverted = 0;
    double amplitudeZoom = 2.0;
    int32_t triggerThreshold = 5000;
    double toneDeadTimeMs = 30.0;
    double pulseDeadTimeMs = 0.5;
    double triggerDelayMs = 5.0;
    int16_t dcOffset = 0;
    int32_t conversionFactor = 150;
    int32_t fixedCountTarget = 100;
    int32_t openLogAfterStop = 1;
    GraphUnit graphUnit = GraphUnit::DoseRate;
    int32_t cpmFullScaleIndex = 2;
    int32_t doseFullScaleIndex = 1;
    int32_t plotMinuteTrace = 1;
    int32_t plotFixedCountTrace = 1;
};
inline constexpr DialogDefaults kDialogDefaults{};

// The dead time that belongs to the current pulse shape.
inline double CurrentDeadTimeMs(const CounterSettings& s) {
    return s.pulseShape == PulseShape::Tone ? s.toneDeadTimeMs : s.pulseDeadTimeMs;
}

}  // namespace vx
