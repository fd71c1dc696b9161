#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fleet/alarm_rules.h"

namespace vx {

// The numbers the metrics endpoint serves, as the counting thread last left them.
struct MetricsSnapshot {
    uint64_t pulsesTotal = 0;
    double cpm1m = 0.0;
    double cpm5m = 0.0;
    double usvH = 0.0;  // from the one-minute rate
    double deadTimeSeconds = 0.0;
    uint64_t captureOverruns = 0;
    uint64_t logWriteFailures = 0;
    uint64_t soundGaps = 0;
    double soundGapSeconds = 0.0;
    std::array<bool, kAlarmLevelCount> alarm{};
    bool countingSuspect = false;  // the live check sees the counting go wrong
};

// The Prometheus text exposition format (version 0.0.4), every series labelled with `device`.
std::string FormatMetrics(const MetricsSnapshot& s, const std::string& device,
                          const std::string& version);

// A label value as the format wants it: backslash, double quote and line feed escaped.
std::string EscapeLabelValue(const std::string& value);

}  // namespace vx
