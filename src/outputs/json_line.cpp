/*
 * Holds the pieces the JSON writers share: rounding a number, starting an event and dumping it as
 * one line.
 */
#include "outputs/json_line.h"

#include <cmath>

#include "outputs/number_text.h"

namespace vx {

using nlohmann::ordered_json;

ordered_json JsonNumber(double v) {
    const double r = RoundedTo(v);
    // Below 9e15 a double holds whole numbers exactly and the cast cannot overflow: 121.00001
    // rounds to 121 and becomes an integer. NaN and infinity fail the test and are dumped as null.
    if (std::fabs(r) < 9e15 && r == std::trunc(r)) return static_cast<int64_t>(r);
    return r;
}

ordered_json JsonEvent(const char* name, const LocalTime& time) {
    ordered_json j;
    j["event"] = name;
    j["time"] = IsoTime(time);
    return j;
}

std::string JsonLine(const ordered_json& j) {
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace vx
