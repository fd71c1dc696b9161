/*
 * Provides the system and manual clocks and the arithmetic between civil times and seconds.
 * Calendar work goes through day numbers relative to 1970-01-01: AddSeconds converts to one and
 * back, while SecondsSinceEpoch only converts to one and takes off the UTC offset.
 */
#include "engine/clock.h"

#include <chrono>
#include <ctime>

namespace vx {

namespace {

// Days from 1970-01-01 to a civil date, after Howard Hinnant's days_from_civil.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so that a leap day comes last and shifts no other month;
    // January and February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year: 1 March gives 0, 1 January gives 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years always have 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

uint32_t SystemClock::NowMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Cutting to 32 bits makes the value wrap, so only differences have meaning.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

LocalTime SystemClock::Now() {
    return LocalTimeAt(static_cast<int64_t>(std::time(nullptr))).value_or(LocalTime{});
}

std::optional<LocalTime> LocalTimeAt(int64_t secondsSinceEpoch) {
    const auto t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return LocalTime{tm.tm_year + 1900,
                     tm.tm_mon + 1,
                     tm.tm_mday,
                     tm.tm_hour,
                     tm.tm_min,
                     tm.tm_sec,
                     static_cast<int>(tm.tm_gmtoff)};
}

LocalTime ManualClock::Now() {
    // The 64-bit total keeps the local time going forward when ms_ wraps.
    return AddSeconds(start_, static_cast<int64_t>(elapsedMs_ / 1000));
}

int64_t SecondsSinceEpoch(const LocalTime& t) {
    // 01:00 on 1970-01-01 at offset 3600 gives 0.
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
           t.second - t.utcOffsetSeconds;
}

LocalTime AddSeconds(const LocalTime& t, int64_t seconds) {
    int64_t total = DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
                    t.second + seconds;
    // Rounds down for negative totals: -1 becomes day -1 with 86399 seconds left, 23:59:59 of the
    // day before.
    int64_t days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
    int64_t rest = total - days * 86400;
    LocalTime r;
    CivilFromDays(days, r.year, r.month, r.day);
    r.hour = static_cast<int>(rest / 3600);
    r.minute = static_cast<int>(rest / 60 % 60);
    r.second = static_cast<int>(rest % 60);
    // The offset is carried over as it is, so a daylight-saving change in between is not applied.
    r.utcOffsetSeconds = t.utcOffsetSeconds;
    return r;
}

}  // namespace vx
