/*
 * Prints either the date or the time of day of a LocalTime, zero-padding each field but the year.
 */
#include "log/time_text.h"

#include <cstdio>

namespace vx {

std::string TimeText(const LocalTime& t, TimeForm form) {
    char text[64];
    if (form == TimeForm::Date)
        std::snprintf(text, sizeof text, "%d-%02d-%02d", t.year, t.month, t.day);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

}  // namespace vx
