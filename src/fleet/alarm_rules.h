#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/measurement_events.h"

namespace vx {

// The conditions of AlarmLevel: Warning, Alarm, Fault, Rise.
inline constexpr size_t kAlarmLevelCount = 4;

// Dose-rate levels in µSv/h; 0 (or less) is off.
struct AlarmLevels {
    double warnUsvH = 0.0;
    double alarmUsvH = 0.0;
    bool operator==(const AlarmLevels&) const = default;
};

// A level is cleared only below this share of it, so a rate hovering at the level does not chatter.
inline constexpr double kAlarmClearShare = 0.8;
inline constexpr double kFaultMinSeconds = 60.0;
inline constexpr double kFaultSecondsTimesFactor = 12000.0;

// One change of one condition; `value` is the minute's dose rate (µSv/h) for the levels and the
// seconds without a pulse for the fault.
struct AlarmChange {
    AlarmLevel level = AlarmLevel::Warning;
    bool on = false;
    double value = 0.0;
    double threshold = 0.0;  // Rise: the bound it crossed, CPM
    bool operator==(const AlarmChange&) const = default;
};

struct AlarmWatch {
    std::array<bool, kAlarmLevelCount> active{};
    // Seconds of captured sound since capture began, and at the last block with a pulse.
    double soundSeconds = 0.0;
    double lastPulseSeconds = 0.0;
};

// The silence after which the tube or its cable is taken to be broken: max(60 s, 12000 s / factor).
// At a background of 0.05 µSv/h a working tube gives ten counts in that time on average, so a
// silence that long is a fault with odds of about 1 in 20000 of being wrong.
double FaultSilenceSeconds(int32_t conversionFactor);

// A closed minute: raises a level its dose reaches, clears one it falls below 0.8 x the level.
std::vector<AlarmChange> OnMinuteDose(AlarmWatch& watch, const AlarmLevels& levels, double usvH);

// A captured block of `blockSeconds` with `pulses` pulses: the fault is raised once the silence
// reaches the limit and cleared by the next pulse.
std::vector<AlarmChange> OnBlockPulses(AlarmWatch& watch, int64_t pulses, double blockSeconds,
                                       int32_t conversionFactor);

// Capture (re)starts: the silence counts from now; an active fault stays until the next pulse.
void RestartSilence(AlarmWatch& watch);

bool AnyAlarmActive(const AlarmWatch& watch);

}  // namespace vx
