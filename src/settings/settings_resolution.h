#pragma once

#include <cstdint>
#include <optional>

#include "engine/counter_settings.h"
#include "settings/ini_text.h"

namespace vx {

// Settings given for one run (the command line's): each one set goes over the settings file's.
struct SettingOverrides {
    std::optional<int32_t> triggerThreshold;
    std::optional<bool> polarityInverted;
    std::optional<PulseShape> pulseShape;
    std::optional<double> deadTimeMs;  // for the shape in force once `pulseShape` is applied
    std::optional<int16_t> dcOffset;
    std::optional<double> triggerDelayMs;
    std::optional<int32_t> conversionFactor;
    std::optional<int32_t> fixedCountTarget;
    // Not one of the stored settings: the hum filter holds for the run it is given for.
    std::optional<int32_t> highPassHz;

    bool operator==(const SettingOverrides&) const = default;
};

void ApplySettingOverrides(const SettingOverrides& overrides, CounterSettings& settings);

// The one normaliser, whatever the value came from: what would break the arithmetic is held
// back (a factor below 1, a dead time or delay beyond 10 s), everything else is kept.
void NormaliseSettings(CounterSettings& settings);

// The eleven stored settings of a run, resolved once: the defaults, then the settings file (none:
// there is no file, or it cannot be read), then the overrides, then the normaliser. The fields
// that are not stored (the device, the graph's) come from `current` unchanged.
CounterSettings ResolveSettings(const CounterSettings& current, const IniText* file,
                                const SettingOverrides& overrides);

}  // namespace vx
