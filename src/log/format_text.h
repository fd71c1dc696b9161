#pragma once

#include <cstdarg>
#include <string>

namespace vx {

// printf into a string, whole however long the result (a long name or path is never cut).
[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* format, ...);
std::string FormatTextV(const char* format, va_list args);

}  // namespace vx
