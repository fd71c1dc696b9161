#pragma once

#include <cstdint>

namespace vx {

struct SampleHistory;

// Where the detector would have the scope look: `at` is the byte offset into the history of the
// trigger point (the scanned block's start, then its first pulse), `blockBytes` that block's
// length. What the scope shows around it, and in how many pixels, is the scope's own business.
class ScopeSink {
  public:
    virtual ~ScopeSink() = default;
    virtual void Snapshot(const SampleHistory& history, int32_t at, int32_t blockBytes) = 0;
};

}  // namespace vx
