#pragma once

#include <cstdint>
#include <vector>

#include "engine/scope_sink.h"

namespace vx::test {

struct ScopeCall {
    int32_t start, spanBytes, frameBytes, channelCount;
    double zoom;
    int32_t deadTimePx, delayPx;
};

// Records the detector's scope snapshots; returns `level` from each.
class RecordingScope : public ScopeSink {
  public:
    int32_t DrawScope(const SampleHistory*, int32_t start, int32_t spanBytes, int32_t frameBytes,
                      int32_t channelCount, double zoom, int32_t deadTimePx,
                      int32_t delayPx) override {
        calls.push_back({start, spanBytes, frameBytes, channelCount, zoom, deadTimePx, delayPx});
        return level;
    }
    std::vector<ScopeCall> calls;
    int32_t level = 7;
};

}  // namespace vx::test
