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

// The one rule of both front ends for the device a run opens first: the recording --input named
// (`recordingIndex`; -1: none), else the device --device chose (`chosenIndex`; -1: none), else
// the instance number.
int32_t StartDeviceIndex(int32_t recordingIndex, int32_t chosenIndex, int32_t instanceNumber);

// "  0: name" lines, one per device, as --list-devices gives them but indented.
std::string DeviceListText(const std::vector<std::string>& names);

}  // namespace vx
