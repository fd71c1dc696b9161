#pragma once

#include <string>
#include <string_view>

namespace vx {

inline constexpr size_t kDeviceTagBytes = 8;

// The device name made into a short file-name fragment (UTF-8 in and out): blanks dropped, at
// most 8 bytes of its CP932 form, never ending inside a double-byte character; "/" and control
// characters become "_", and a tag of only dots has them replaced, so a tag never forms a path.
std::string DeviceTag(std::string_view deviceName);

}  // namespace vx
