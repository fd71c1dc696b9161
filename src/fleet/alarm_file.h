#pragma once

#include <string>

#include "fleet/alarm_rules.h"

namespace vx {

// The alarm levels live in a small file of their own beside the settings file, so the settings
// file keeps exactly its keys: "<settings file without .ini>-alarms.ini".
std::string AlarmFilePath(const std::string& settingsFilePath);

// Missing file or keys: the levels are off. Unreadable values are skipped.
AlarmLevels LoadAlarmLevels(const std::string& path);

// Writes the levels (a temporary file renamed over the old one, never through a link someone
// put there); with both levels off the file is removed. False with `error` set on failure.
bool SaveAlarmLevels(const std::string& path, const AlarmLevels& levels, std::string* error);

// A dose rate in µSv/h as given on the command line or in the file: a number from 0 (off) to
// 1000000 with "." as its decimal point.
bool ParseUsvH(const std::string& text, double* value);

}  // namespace vx
