#pragma once

#include <string>
#include <vector>

#include "fleet/alarm_rules.h"

namespace vx {

// The alarm levels live in a small file of their own beside the settings file, so the settings
// file keeps exactly its keys: "<settings file without .ini>-alarms.ini".
std::string AlarmFilePath(const std::string& settingsFilePath);

// Missing file or keys: the levels are off. Blanks around keys and values, upper-case keys,
// comments (";", "#") and numbers such as 5e-1 are taken as an INI user writes them; what is
// not understood ("0,5", an unknown key, a file that is no regular file or larger than 64 KB)
// leaves its level off and is told in `problems`, one text per line ("line 2: ...").
AlarmLevels LoadAlarmLevels(const std::string& path, std::vector<std::string>* problems = nullptr);

// Writes the levels (a temporary file renamed over the old one, never through a link someone
// put there); with both levels off the file is removed. False with `error` set on failure.
bool SaveAlarmLevels(const std::string& path, const AlarmLevels& levels, std::string* error);

// A dose rate in µSv/h as given on the command line: a number from 0 (off) to 1000000 with "."
// as its decimal point (the file takes an exponent too).
bool ParseUsvH(const std::string& text, double* value);

}  // namespace vx
