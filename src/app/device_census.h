#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vx {

// The input devices `program --list-devices` lists ("N: name" lines), in order: a fresh process
// counts the sound cards as they are now, which the running device layer cannot while its
// stream is open. Nothing when the program cannot be run, fails or takes longer than a few
// seconds.
std::optional<std::vector<std::string>> ListDevicesWith(const std::string& program,
                                                        const std::vector<std::string>& extra);

// The names of "N: name" lines, in order; lines of another shape are left out.
std::vector<std::string> DeviceNamesOfListing(const std::string& listing);

}  // namespace vx
