#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vx {

// Writes `line` to `out` whole and flushes it. A full pipe is waited for, but not past a stop
// request: a reader that stopped reading must not hold the end of the run. False, with the
// reason in `error`, when the line did not get out; the line is then dropped, not retried.
bool WriteReportLine(std::FILE* out, std::string_view line, std::string* error);

}  // namespace vx
