#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/coincidence_events.h"

namespace vx {

// What the command line asks of the two-tube pass; both programs take the same options.
struct CoincidenceOptions {
    bool enabled = false;                   // --coincidence
    std::optional<int32_t> windowFrames;    // --window FRAMES
    std::optional<double> delayMs;          // --delay MS
    std::optional<int32_t> leftThreshold;   // --left-threshold N
    std::optional<int32_t> rightThreshold;  // --right-threshold N
};

// A usage mistake among them (a tuning without --coincidence, a delay that reaches true
// coincidences), or empty.
std::string CoincidenceUsageError(const CoincidenceOptions& options);

// The pass's settings: the options over the defaults.
CoincidenceSettings SettingsOf(const CoincidenceOptions& options);

}  // namespace vx
