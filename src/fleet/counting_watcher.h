#pragma once

#include <vector>

#include "engine/clock.h"
#include "engine/counting_check.h"
#include "engine/measurement_events.h"

namespace vx {

// Listens to the scanned blocks and tells, as a CountingChecked, when the counting stops
// looking like a tube's and when it looks so again. A listener may not publish while the bus
// calls it: the changes wait for PublishPending, after the block's processing.
class CountingWatcher final : public MeasurementListener {
  public:
    explicit CountingWatcher(Clock& clock) : clock_(clock) {}

    void OnBlockScanned(const BlockScanned& e) override;

    const CountingCheck& check() const { return check_; }
    bool HasPending() const { return !pending_.empty(); }
    void PublishPending(MeasurementBus& bus);

  private:
    Clock& clock_;
    CountingCheck check_;
    std::vector<CountingChecked> pending_;
};

}  // namespace vx
