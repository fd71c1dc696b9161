#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/clock.h"

namespace vx {

// The texts of the log's records (UTF-8; the writer makes them CP932). Line ends are "\r\n".

// Title, empty line, "< yyyy-mm-dd >".
std::string TitleRecord(const LocalTime& t);
// "File name : <base>.txt".
std::string FileNameRecord(std::string_view baseName);
// Factor, target and input device between two separator lines, then an empty line.
std::string SettingsRecord(int32_t factor, int32_t target, std::string_view deviceName);

// A closed 5-minute block: its start time, the five counts and the block's dose.
std::string MinuteBlockRecord(std::string_view blockStart, const std::array<int32_t, 5>& counts,
                              double dose);
// A recorded block of ten runs: its start time, the ten durations (s) and the block's dose.
std::string RunBlockRecord(std::string_view blockStart, const std::array<double, 10>& seconds,
                           double dose);
// An open 5-minute block at a summary: the closed minutes' counts, "--" for the rest.
std::string PartialMinuteRecord(std::string_view blockStart, std::span<const int32_t> counts,
                                double dose);
// An open block of runs at a summary: the ended runs' durations, "--" for the rest.
std::string PartialRunRecord(std::string_view blockStart, std::span<const double> seconds,
                             double dose);

// The summary's averages, with the time now and the word "Stop" or "Break".
std::string CpmAverageRecord(std::string_view timeNow, std::string_view word, double dose);
std::string FixedCountAverageRecord(std::string_view timeNow, std::string_view word, double dose);
// Pulses and whole seconds since Start or the previous summary, then two empty lines.
std::string TotalsRecord(std::string_view timeNow, std::string_view word, int64_t totalCount,
                         int64_t totalSeconds);

}  // namespace vx
