#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "fleet/alarm_rules.h"
#include "fleet/upload_backlog.h"

namespace vx {

// The two tubes' counters (--coincidence), since the program started.
struct TubeCounters {
    uint64_t left = 0;
    uint64_t right = 0;
    uint64_t coincidences = 0;
    uint64_t delayed = 0;
};

// A gamma probe's spectrum (`--spectrum`) since the program started: its pulses by what became
// of them, its times, and the rate of its last closed minute.
struct SpectrumCounters {
    uint64_t accepted = 0;
    uint64_t pileUp = 0;
    uint64_t merged = 0;
    uint64_t badShape = 0;
    uint64_t clipped = 0;
    uint64_t outOfRange = 0;
    double realSeconds = 0.0;
    double liveSeconds = 0.0;
    double cps1m = 0.0;
    uint64_t samplesLost = 0;  // on the way from the card
};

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
    bool countingSuspect = false;       // the live check sees the counting go wrong
    std::optional<TubeCounters> tubes;  // none: one tube, nothing more is served
    // A spectrum run serves its probe's families instead of the meter's.
    std::optional<SpectrumCounters> spectrum;
};

// The Prometheus text exposition format (version 0.0.4), every series labelled with `device`.
std::string FormatMetrics(const MetricsSnapshot& s, const std::string& device,
                          const std::string& version);

// The upload services' families: pending entries, dropped entries, the last delivery's time and
// whether the service stopped; nothing without a service.
std::string FormatUploadMetrics(const std::vector<UploadBacklog>& uploads,
                                const std::string& device);

// A label value as the format wants it: backslash, double quote and line feed escaped.
std::string EscapeLabelValue(const std::string& value);

}  // namespace vx
