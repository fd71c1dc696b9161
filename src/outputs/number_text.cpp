#include "outputs/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vx {

double RoundedTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(value * scale) / scale;
    return r == 0.0 ? 0.0 : r;  // no negative zero
}

std::string DecimalText(double value, int decimals) {
    char text[64];
    // to_chars never looks at the locale.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, RoundedTo(value, decimals),
                                         std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "";
    std::string s(text, end);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string IsoTime(const LocalTime& t) {
    const int offset = std::abs(t.utcOffsetSeconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.utcOffsetSeconds < 0 ? '-' : '+',
                  offset / 3600, offset / 60 % 60);
    return text;
}

}  // namespace vx
