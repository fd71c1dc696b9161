#pragma once

#include <cstdint>
#include <functional>

#include "engine/coincidence_events.h"
#include "engine/counter_settings.h"
#include "engine/measurement_events.h"
#include "fleet/metrics_server.h"
#include "fleet/rate_window.h"

namespace vx {

// Keeps the metrics snapshot up to date from the events: once per block a copy under the
// server's lock, nothing more on the counting path.
class MetricsFeeder final : public MeasurementListener, public CoincidenceListener {
  public:
    MetricsFeeder(MetricsServer& server, const CounterSettings& settings)
        : server_(server), settings_(settings) {}

    // Read once per block, on the counting thread.
    std::function<uint64_t()> captureOverruns;
    std::function<uint64_t()> logWriteFailures;

    void OnBlockScanned(const BlockScanned& e) override;
    void OnAlarm(const AlarmRaised& e) override;
    void OnSoundGap(const SoundGap& e) override;
    void OnCountingChecked(const CountingChecked& e) override;
    // Two tubes: their counters, since the program started.
    void OnChannelsScanned(const ChannelsScanned& e) override;

    const MetricsSnapshot& snapshot() const { return snapshot_; }

  private:
    MetricsServer& server_;
    const CounterSettings& settings_;
    RateWindow rates_;
    MetricsSnapshot snapshot_;
};

}  // namespace vx
