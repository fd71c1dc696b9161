#pragma once

#include <string>

#include "engine/clock.h"

namespace vx {

// `value` with at most `decimals` decimals, trailing zeros dropped ("121", "100.4", "0.8067"),
// "." as the decimal point whatever the locale; "-0" never appears.
std::string DecimalText(double value, int decimals = 4);

// `value` rounded to `decimals` decimals, as the number DecimalText writes.
double RoundedTo(double value, int decimals = 4);

// ISO 8601 with the UTC offset: "2026-01-02T03:05:05+00:00".
std::string IsoTime(const LocalTime& t);

}  // namespace vx
