/*
 * Copies text bytewise; the unsigned cast keeps UTF-8 bytes from 0x80 up intact.
 */
#include "log/one_line_text.h"

namespace vx {

std::string OneLineText(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '_';
    }
    return line;
}

}  // namespace vx
