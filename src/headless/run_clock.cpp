#include "headless/run_clock.h"

#include <sys/stat.h>

#include <ctime>

namespace vx {

LocalTime WithLocalOffset(LocalTime t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    if (std::mktime(&tm) != static_cast<std::time_t>(-1))
        t.utcOffsetSeconds = static_cast<int>(tm.tm_gmtoff);
    return t;
}

std::optional<LocalTime> FileModificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    std::tm tm{};
    if (!localtime_r(&st.st_mtime, &tm)) return std::nullopt;
    return LocalTime{tm.tm_year + 1900,
                     tm.tm_mon + 1,
                     tm.tm_mday,
                     tm.tm_hour,
                     tm.tm_min,
                     tm.tm_sec,
                     static_cast<int>(tm.tm_gmtoff)};
}

}  // namespace vx
