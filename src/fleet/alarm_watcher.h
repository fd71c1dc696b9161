#pragma once

#include <functional>
#include <vector>

#include "engine/clock.h"
#include "engine/counter_settings.h"
#include "engine/measurement_events.h"
#include "fleet/alarm_rules.h"
#include "fleet/rise_rules.h"

namespace vx {

// Listens to the closed minutes and the scanned blocks and tells of every change of the warning,
// the alarm and the fault as an AlarmRaised. A listener may not publish while the bus calls it,
// so the changes wait until the block's processing is over: the runner calls PublishPending.
class AlarmWatcher final : public MeasurementListener {
  public:
    // `settings` is read for the conversion factor at every block; `clock` gives the local time
    // of a fault.
    AlarmWatcher(const CounterSettings& settings, Clock& clock)
        : settings_(settings), clock_(clock) {}

    void SetLevels(const AlarmLevels& levels) { levels_ = levels; }
    const AlarmLevels& levels() const { return levels_; }
    // The relative alarm over the mean of the last `minutes` minutes; 0 is off.
    void SetRiseMinutes(int minutes) { rise_.recentMinutes = minutes; }
    const AlarmWatch& watch() const { return watch_; }

    // Capture (re)starts: the silence counts from the next block.
    void CaptureStarted() { RestartSilence(watch_); }

    void OnBlockScanned(const BlockScanned& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;

    bool HasPending() const { return !pending_.empty(); }
    void PublishPending(MeasurementBus& bus);

  private:
    void Queue(const AlarmChange& change, const LocalTime& time, uint32_t clockMs);

    const CounterSettings& settings_;
    Clock& clock_;
    AlarmLevels levels_;
    AlarmWatch watch_;
    RiseWatch rise_;
    std::vector<AlarmRaised> pending_;
};

// "warning on: 0.62 µSv/h reached the level 0.50 µSv/h" and the like.
std::string AlarmText(const AlarmRaised& alarm);

}  // namespace vx
