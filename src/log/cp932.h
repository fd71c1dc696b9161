#pragma once

#include <string>
#include <string_view>

namespace vx {

// UTF-8 inside the program, CP932 (Windows Shift-JIS) in the files. glibc's "CP932", not
// "SHIFT_JIS": the two differ on "～" among others.
//
// A character CP932 cannot hold becomes "?"; a byte sequence that is not valid input becomes "?"
// too, so bad input never stops a conversion.
std::string ToCp932(std::string_view utf8);
std::string FromCp932(std::string_view cp932);

}  // namespace vx
