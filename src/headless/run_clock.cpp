#include "headless/run_clock.h"

#include <sys/stat.h>

#include <ctime>

namespace vx {

std::optional<LocalTime> FileModificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    std::tm tm{};
    if (!localtime_r(&st.st_mtime, &tm)) return std::nullopt;
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec, static_cast<int>(tm.tm_gmtoff)};
}

}  // namespace vx
