#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "spectrum/spectrum.h"

namespace vx {

// The most channels a spectrum read from a file may have: the largest analysers give 65 536.
inline constexpr size_t kMostChannels = size_t{1} << 16;

// `value` as a channel's count: whole, not negative and exact in a double. False otherwise.
bool CountFrom(double value, uint64_t* count);

// What every reader asks of a record it read before handing it on: channels (not too many),
// times that are finite and not negative, calibration numbers that are numbers. False with
// `error` saying which.
bool PlausibleRecord(const SpectrumRecord& record, std::string* error);

}  // namespace vx
