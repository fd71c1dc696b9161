#pragma once

#include <cstdint>

namespace vx {

struct SampleHistory;

// The scope snapshot the detector takes of the history. `start` is a byte offset into the
// history (-1 for none); returns the level of the last trace point in pixels above the zero line.
class ScopeSink {
  public:
    virtual ~ScopeSink() = default;
    virtual int32_t DrawScope(const SampleHistory* history, int32_t start, int32_t spanBytes,
                              int32_t frameBytes, int32_t channelCount, double zoom,
                              int32_t deadTimePx, int32_t delayPx) = 0;
};

}  // namespace vx
