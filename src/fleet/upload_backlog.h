#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

// One upload service as the metrics and the broker's state tell it. The uploads fill it; the
// fleet only shows it.
struct UploadBacklog {
    std::string service;           // "radmon", "influxdb", ...
    uint64_t pending = 0;          // entries in its outbox
    uint64_t dropped = 0;          // entries it lost (a full outbox, a refused reading)
    int64_t lastDeliveredUtc = 0;  // seconds since 1970, 0: never
    bool stopped = false;          // a permanent error stopped it
};

// Read on the metrics server's thread at every scrape and on the counting thread once a minute.
using UploadBacklogSource = std::function<std::vector<UploadBacklog>()>;

}  // namespace vx
