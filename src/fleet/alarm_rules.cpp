/*
 * Decides when the warning, alarm and fault states are raised and cleared. OnMinuteDose compares a
 * dose rate with the two levels, and OnBlockPulses measures how long no pulse has come, counted in
 * block time rather than by a clock. Both keep their state in AlarmWatch and return only the
 * changes, so a state that persists is reported once.
 */
#include "fleet/alarm_rules.h"

#include <algorithm>

namespace vx {

double FaultSilenceSeconds(int32_t conversionFactor) {
    if (conversionFactor <= 0) return kFaultMinSeconds;
    // The allowed silence shrinks as the factor grows, down to the minimum.
    return std::max(kFaultMinSeconds, kFaultSecondsTimesFactor / conversionFactor);
}

std::vector<AlarmChange> OnMinuteDose(AlarmWatch& watch, const AlarmLevels& levels, double usvH) {
    std::vector<AlarmChange> changes;
    const std::pair<AlarmLevel, double> kLevels[] = {{AlarmLevel::Warning, levels.warnUsvH},
                                                     {AlarmLevel::Alarm, levels.alarmUsvH}};
    for (const auto& [level, threshold] : kLevels) {
        bool& active = watch.active[static_cast<size_t>(level)];
        // A level switched off while raised is cleared at the next minute, not left standing.
        const bool raise = threshold > 0.0 && usvH >= threshold;
        // A dose from kAlarmClearShare * threshold up to just below the threshold meets neither
        // condition, so the level keeps its state and does not flicker.
        const bool clear = threshold <= 0.0 || usvH < kAlarmClearShare * threshold;
        if (!active && raise) {
            active = true;
            changes.push_back({level, true, usvH});
        } else if (active && clear) {
            active = false;
            changes.push_back({level, false, usvH});
        }
    }
    return changes;
}

std::vector<AlarmChange> OnBlockPulses(AlarmWatch& watch, int64_t pulses, double blockSeconds,
                                       int32_t conversionFactor) {
    std::vector<AlarmChange> changes;
    watch.soundSeconds += blockSeconds;
    bool& fault = watch.active[static_cast<size_t>(AlarmLevel::Fault)];
    if (pulses > 0) {
        // The length is taken before lastPulseSeconds moves, and includes the current block.
        if (fault)
            changes.push_back(
                {AlarmLevel::Fault, false, watch.soundSeconds - watch.lastPulseSeconds});
        fault = false;
        watch.lastPulseSeconds = watch.soundSeconds;
        return changes;
    }
    const double silence = watch.soundSeconds - watch.lastPulseSeconds;
    // A hair below the limit still counts: the block times are sums of tenths.
    if (!fault && silence + 1e-6 >= FaultSilenceSeconds(conversionFactor)) {
        fault = true;
        changes.push_back({AlarmLevel::Fault, true, silence});
    }
    return changes;
}

// Leaves a raised fault as it is; the next block with a pulse clears it.
void RestartSilence(AlarmWatch& watch) {
    watch.lastPulseSeconds = watch.soundSeconds;
}

bool AnyAlarmActive(const AlarmWatch& watch) {
    return std::any_of(watch.active.begin(), watch.active.end(), [](bool a) { return a; });
}

}  // namespace vx
