#pragma once

#include <string>
#include <string_view>

namespace vx {

// `text` with every control byte (below 0x20, and 0x7F) replaced by "_": a name or a path put
// into a log record or a settings line can then never end the line or start a new one.
std::string OneLineText(std::string_view text);

}  // namespace vx
