#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct DeviceChoice {
    int32_t index = -1;
    std::string error;  // set when `index` is -1: what went wrong, with the list of devices
};

// `--device TEXT`: a number is that device; any other text picks the one device named so, or
// else the one device whose name holds it, case ignored. USB cards are renumbered between boots;
// their names stay.
DeviceChoice ChooseDevice(const std::string& text, const std::vector<std::string>& names);

// "  0: name" lines, one per device, as --list-devices gives them but indented.
std::string DeviceListText(const std::vector<std::string>& names);

}  // namespace vx
