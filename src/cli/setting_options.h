#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/counter_settings.h"

namespace vx {

// A whole decimal number from `low` to `high`, with an optional sign and nothing else.
std::optional<int64_t> ParseWholeNumber(const std::string& text, int64_t low, int64_t high);

// Milliseconds from `low` to `high` with at most three decimals ("0.5", "2.25", "30"), in whole
// microseconds, which is all the settings file keeps of a pulse dead time.
std::optional<int64_t> ParseMicroseconds(const std::string& text, double lowMs, double highMs);

}  // namespace vx
