#pragma once

#include <string>

#include "engine/clock.h"

namespace vx {

enum class TimeForm { Date, Time };

// The local date ("2012-08-15") or time of day ("09:05:07", 24-hour clock) as text.
std::string TimeText(const LocalTime& t, TimeForm form);

}  // namespace vx
