#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace vx::test {

inline const std::string kVextrion = VX_VEXTRION;

// Runs `vextrion` with `args` in the UTC time zone, so a file's modification time reads the same
// everywhere.
ChildResult RunVextrion(const std::vector<std::string>& args,
                        const std::vector<std::string>& environment = {});

std::string ReadBytes(const std::string& path);

// The log files (gc*/gc-*.txt) inside a data folder, sorted.
std::vector<std::string> LogFiles(const std::string& dataFolder);

// The records of a log, each without its zero byte, as UTF-8; a tail after the last zero byte
// (a record cut short) is kept as a last entry.
std::vector<std::string> LogRecords(const std::string& logBytes);

std::vector<std::string> Lines(const std::string& text);

// The lines of `text` whose second word (after the time) is `kind`: "minute", "5min", ...
std::vector<std::string> LinesOfKind(const std::string& text, const std::string& kind);

// The simulated tube's number in `vextrion --list-devices` ("N: Simulated GM tube"), -1 when it
// is missing.
int SimulatorNumber();

}  // namespace vx::test
