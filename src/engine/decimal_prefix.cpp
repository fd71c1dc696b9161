/*
 * Sums digits in unsigned arithmetic, where passing 32 bits is defined, so 4294967297 reads as 1.
 */
#include "engine/decimal_prefix.h"

namespace vx {

int32_t ReadDecimalPrefix(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
    // Negating before the cast lets -2147483648 come out exactly.
    if (negative) v = 0u - v;
    return static_cast<int32_t>(v);
}

}  // namespace vx
