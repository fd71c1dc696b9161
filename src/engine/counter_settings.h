#pragma once

#include <array>
#include <cstdint>

namespace vx {

enum class PulseShape : int32_t { Tone = 0, Pulse = 1 };
enum class GraphUnit : int32_t { Cpm = 0, DoseRate = 1 };

// What the detector reads: how a click looks on the input, where it counts and how long after it
// nothing does.
struct DetectorSettings {
    PulseShape pulseShape = PulseShape::Pulse;
    int32_t polarityInverted = 0;
    int32_t triggerThreshold = 0;
    double toneDeadTimeMs = 0.0;
    double pulseDeadTimeMs = 0.0;
    int16_t dcOffset = 0;
    // The high-pass's corner in Hz before the offset, for this run only (never stored); 0: none.
    int32_t highPassHz = 0;

    bool operator==(const DetectorSettings&) const = default;
};

// What a run does with its counts (the dose factor, the fixed-count target, the log after Stop),
// and the device it counts from.
struct RunSettings {
    int32_t conversionFactor = 0;
    int32_t fixedCountTarget = 0;
    int32_t openLogAfterStop = 0;
    int32_t deviceIndex = 0;

    bool operator==(const RunSettings&) const = default;
};

// What only the views read: the scope's zoom and where its trigger column sits, the graph's unit,
// full scales and traces. No count depends on them.
struct ViewSettings {
    double amplitudeZoom = 0.0;
    double triggerDelayMs = 0.0;
    GraphUnit graphUnit = GraphUnit::Cpm;
    int32_t cpmFullScaleIndex = 0;
    int32_t doseFullScaleIndex = 0;
    int32_t plotMinuteTrace = 0;
    int32_t plotFixedCountTrace = 0;

    bool operator==(const ViewSettings&) const = default;
};

// The user's settings: one record of the three, read directly by every subsystem (each part
// hands on only its own). A change applies from the next captured block. A new record is all
// zero except `pulseShape`.
struct CounterSettings : DetectorSettings, RunSettings, ViewSettings {
    bool operator==(const CounterSettings&) const = default;
};

// The settings' defaults, in one table: the values at startup (the graph's fields once the
// device opened), for a key missing from the settings file and for the dialog's Default button.
inline constexpr CounterSettings kDefaultSettings{
    DetectorSettings{
        .pulseShape = PulseShape::Pulse,
        .polarityInverted = 0,
        .triggerThreshold = 8000,
        .toneDeadTimeMs = 30.0,
        .pulseDeadTimeMs = 0.5,
        .dcOffset = 0,
        .highPassHz = 0,
    },
    RunSettings{
        .conversionFactor = 150,
        .fixedCountTarget = 100,
        .openLogAfterStop = 1,
        .deviceIndex = 0,
    },
    ViewSettings{
        .amplitudeZoom = 2.0,
        .triggerDelayMs = 5.0,
        .graphUnit = GraphUnit::DoseRate,
        .cpmFullScaleIndex = 2,
        .doseFullScaleIndex = 1,
        .plotMinuteTrace = 1,
        .plotFixedCountTrace = 1,
    },
};
// The Default button alone sets a lower threshold (and leaves the shape and the device alone).
inline constexpr int32_t kDefaultButtonThreshold = 5000;

// The fixed-count targets the lists offer; the command line and the file may give others.
inline constexpr std::array<int32_t, 7> kFixedCountTargets{10, 20, 50, 100, 200, 500, 1000};

// Every dose divides by the conversion factor: below 1 it is 1.
constexpr int32_t ClampFactor(int32_t factor) {
    return factor <= 0 ? 1 : factor;
}

// The eleven stored settings at main-window creation, from kDefaultSettings. The caller syncs
// the condition controls afterwards.
void ApplyStartupSettings(CounterSettings& settings);

// The graph fields, set at the end of a startup whose capture device opened.
void ApplyStartupGraphSettings(CounterSettings& settings);

// The dead time that belongs to the current pulse shape.
inline double CurrentDeadTimeMs(const DetectorSettings& s) {
    return s.pulseShape == PulseShape::Tone ? s.toneDeadTimeMs : s.pulseDeadTimeMs;
}

}  // namespace vx
