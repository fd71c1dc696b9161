/*
 * Strict parsers for numbers given as text: a text with a stray character or a value out of range
 * gives no result instead of a partly read number.
 */
#include "cli/setting_options.h"

#include <cstddef>

namespace vx {

std::optional<int64_t> ParseWholeNumber(const std::string& text, int64_t low, int64_t high) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    // Twelve digits at most, leading zeros included, keep the sum below 10^12, so the loop cannot
    // overflow.
    if (i == text.size() || text.size() - i > 12) return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    if (negative) v = -v;
    if (v < low || v > high) return std::nullopt;
    return v;
}

std::optional<int64_t> ParseMicroseconds(const std::string& text, double lowMs, double highMs) {
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // A sign is refused here because "-0" would parse as 0 and turn "-0.5" into 500.
    if (whole.empty() || whole[0] == '+' || whole[0] == '-') return std::nullopt;
    if (dot != std::string::npos && (fraction.empty() || fraction.size() > 3)) return std::nullopt;
    const auto ms = ParseWholeNumber(whole, 0, 1'000'000);
    // Padding on the right gives the decimals their weight: "2.25" yields "250" and so 2250 in
    // total; no decimals yield "000".
    fraction.resize(3, '0');
    const auto us = ParseWholeNumber(fraction, 0, 999);
    // The sign test stops "1.+5", whose padded "+50" would parse as 50.
    if (!ms || !us || fraction[0] == '+' || fraction[0] == '-') return std::nullopt;
    const int64_t total = *ms * 1000 + *us;
    if (total < static_cast<int64_t>(lowMs * 1000) || total > static_cast<int64_t>(highMs * 1000))
        return std::nullopt;
    return total;
}

}  // namespace vx
