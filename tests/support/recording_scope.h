#pragma once

#include <cstdint>
#include <vector>

#include "engine/scope_sink.h"

namespace vx::test {

struct ScopeCall {
    int32_t at, blockBytes;
};

// Records where the detector asks the scope to look.
class RecordingScope : public ScopeSink {
  public:
    void Snapshot(const SampleHistory&, int32_t at, int32_t blockBytes) override {
        calls.push_back({at, blockBytes});
    }
    std::vector<ScopeCall> calls;
};

}  // namespace vx::test
