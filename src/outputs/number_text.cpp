/*
 * Turns numbers, times and CSV rows into text for the output files. RoundedTo reads back what
 * DecimalText writes, so a value in JSON has the same digits as in a CSV row.
 */
#include "outputs/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vx {

namespace {

// A low dose rate keeps its significant digits: 0.000169 is not 0.0002.
constexpr int kSignificantDigits = 4;
constexpr int kMostDecimals = 30;

int DecimalsFor(double value, int decimals) {
    const double magnitude = std::fabs(value);
    // The logarithm of 0 is infinite, and converting that or a NaN to int would be undefined.
    if (magnitude == 0.0 || !std::isfinite(magnitude)) return decimals;
    const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    // 0.000169 has exponent -4 and gets 7 decimals; 121 has exponent 2, which asks for 1, and is
    // raised to `decimals`.
    return std::clamp(kSignificantDigits - 1 - exponent, decimals, kMostDecimals);
}

}  // namespace

std::string DecimalText(double value, int decimals) {
    // The largest double has 309 digits before the point, so it fits with its sign and decimals.
    char text[400];
    // to_chars never looks at the locale, and rounds the decimal digits exactly.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                         DecimalsFor(value, decimals));
    if (ec != std::errc()) return "";
    std::string s(text, end);
    // Without a point the zeros at the end belong to the number, as in "100".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // Negative zero arrives here trimmed from "-0.0000" to "-0".
    return s == "-0" ? "0" : s;
}

double RoundedTo(double value, int decimals) {
    const std::string text = DecimalText(value, decimals);
    double r = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), r).ec != std::errc()) return value;
    return r;
}

std::string IsoTime(const LocalTime& t) {
    // The sign is written apart, so the parts come from the absolute value: -12600 gives "-03:30".
    const int offset = std::abs(t.utcOffsetSeconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.utcOffsetSeconds < 0 ? '-' : '+',
                  offset / 3600, offset / 60 % 60);
    return text;
}

// Fields are joined without quoting, so none may hold a comma, a quote or a line feed.
std::string CsvRow(const LocalTime& time, std::initializer_list<std::string> fields) {
    std::string row = IsoTime(time);
    for (const std::string& field : fields) {
        row += ',';
        row += field;
    }
    row += '\n';
    return row;
}

}  // namespace vx
