#pragma once

#include <string>
#include <string_view>

#include "engine/clock.h"

namespace vx {

// "gc" and the date as yyyymmdd inside the program's folder (which ends in "/").
std::string LogFolderPath(const std::string& programFolder, const LocalTime& t);

// Makes the dated log folder and returns its path. A folder that exists already is fine; one that
// cannot be made shows up when Start cannot create its file.
std::string CreateLogFolder(const std::string& programFolder, const LocalTime& t);

// The log file's name without extension: "gc-" tag "-" hhmmss of Start's time.
std::string LogBaseName(std::string_view deviceTag, const LocalTime& t);

// The folder, "/", the base name and ".txt".
std::string LogFilePath(const std::string& logFolder, const std::string& baseName);

}  // namespace vx
