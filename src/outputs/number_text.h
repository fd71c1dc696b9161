#pragma once

#include <initializer_list>
#include <string>

#include "engine/clock.h"

namespace vx {

// `value` with `decimals` decimals, or more where a small value needs them to keep 4 significant
// digits ("121", "100.4", "0.8067", "0.0001688"); trailing zeros dropped, "." as the decimal
// point whatever the locale; "-0" never appears.
std::string DecimalText(double value, int decimals = 4);

// `value` rounded as DecimalText writes it: the number its text reads.
double RoundedTo(double value, int decimals = 4);

// ISO 8601 with the UTC offset: "2026-01-02T03:05:05+00:00".
std::string IsoTime(const LocalTime& t);

// A line of one of the CSV files beside the log: the time, then `fields`, comma-separated, with
// its line feed.
std::string CsvRow(const LocalTime& time, std::initializer_list<std::string> fields);

}  // namespace vx
