#pragma once

#include <string_view>

namespace vx {

// The first line of a measurement's data file (gc-<tag>-HHMMSS.csv beside its log), without its
// line feed: the writer and every reader of the file take it from here.
inline constexpr std::string_view kDataFileHeader =
    "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,usv_h,usv_h_low,usv_h_high,"
    "gap_s";

}  // namespace vx
