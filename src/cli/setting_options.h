#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/counter_settings.h"

namespace vx {

// Settings given on the command line. They are applied after the settings file is loaded, as a
// change in the settings dialog would be, so the save at close keeps them.
struct SettingOptions {
    std::optional<int32_t> triggerThreshold;
    std::optional<bool> polarityInverted;
    std::optional<PulseShape> pulseShape;
    std::optional<double> deadTimeMs;  // for the shape in force once `pulseShape` is applied
    std::optional<int16_t> dcOffset;
    std::optional<double> triggerDelayMs;
    std::optional<int32_t> conversionFactor;
    std::optional<int32_t> fixedCountTarget;

    bool operator==(const SettingOptions&) const = default;
};

void ApplySettingOptions(const SettingOptions& options, CounterSettings& settings);

// A whole decimal number from `low` to `high`, with an optional sign and nothing else.
std::optional<int64_t> ParseWholeNumber(const std::string& text, int64_t low, int64_t high);

// Milliseconds from `low` to `high` with at most three decimals ("0.5", "2.25", "30"), in whole
// microseconds, which is all the settings file keeps of a pulse dead time.
std::optional<int64_t> ParseMicroseconds(const std::string& text, double lowMs, double highMs);

}  // namespace vx
