/*
 * Builds one run's settings in layers on a copy of the current record, each later layer
 * overwriting the fields it sets, so the order of the calls is the precedence. The overrides are
 * copied in unchecked, which is why the clamping has to come last.
 */
#include "settings/settings_resolution.h"

#include <algorithm>

#include "settings/settings_store.h"
#include "settings/stored_values.h"

namespace vx {

void ApplySettingOverrides(const SettingOverrides& o, CounterSettings& s) {
    if (o.triggerThreshold) s.triggerThreshold = *o.triggerThreshold;
    if (o.polarityInverted) s.polarityInverted = *o.polarityInverted ? 1 : 0;
    if (o.pulseShape) s.pulseShape = *o.pulseShape;
    // Reads the shape from the record, so it must follow the line that sets it: with Tone in
    // force, 0.5 goes to toneDeadTimeMs and pulseDeadTimeMs keeps its value.
    if (o.deadTimeMs)
        (s.pulseShape == PulseShape::Tone ? s.toneDeadTimeMs : s.pulseDeadTimeMs) = *o.deadTimeMs;
    if (o.dcOffset) s.dcOffset = *o.dcOffset;
    if (o.triggerDelayMs) s.triggerDelayMs = *o.triggerDelayMs;
    if (o.conversionFactor) s.conversionFactor = *o.conversionFactor;
    if (o.fixedCountTarget) s.fixedCountTarget = *o.fixedCountTarget;
    if (o.highPassHz) s.highPassHz = *o.highPassHz;
}

void NormaliseSettings(CounterSettings& s) {
    s.conversionFactor = ClampFactor(s.conversionFactor);
    constexpr double kMaxMs = kMaxSpanMs;
    // A negative time becomes 0, and 12000 ms is held to the 10 s limit.
    s.toneDeadTimeMs = std::clamp(s.toneDeadTimeMs, 0.0, kMaxMs);
    s.pulseDeadTimeMs = std::clamp(s.pulseDeadTimeMs, 0.0, kMaxMs);
    s.triggerDelayMs = std::clamp(s.triggerDelayMs, 0.0, kMaxMs);
}

CounterSettings ResolveSettings(const CounterSettings& current, const IniText* file,
                                const SettingOverrides& overrides) {
    CounterSettings s = current;
    ApplyStartupSettings(s);
    // An empty text differs from none: it would put the missing-key values over the startup ones.
    if (file) ReadSettings(*file, s);
    ApplySettingOverrides(overrides, s);
    NormaliseSettings(s);
    return s;
}

}  // namespace vx
