#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "engine/coincidence_events.h"
#include "engine/measurement_events.h"
#include "fleet/alarm_watcher.h"
#include "fleet/mqtt_link.h"

namespace vx {

// Hands the events to the MQTT link: a state per closed minute, every event as JSON. Runs on
// the counting thread and only queues.
// With two tubes, a minute's state carries their figures: the two-tube pass closes its minute
// before this publisher hears the meter's (it is attached first).
class MqttPublisher final : public MeasurementListener, public CoincidenceListener {
  public:
    // `alarms` is attached before this publisher, so a minute's state shows the alarms that
    // minute raised or cleared.
    MqttPublisher(MqttLink& link, const AlarmWatcher& alarms) : link_(link), alarms_(alarms) {}

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnMinuteBlockClosed(const MinuteBlockClosed& e) override;
    void OnRunEnded(const RunEnded& e) override;
    void OnRunBlockClosed(const RunBlockClosed& e) override;
    void OnSummaryWritten(const SummaryWritten& e) override;
    void OnMeasurementStopped(const MeasurementStopped& e) override;
    void OnAlarm(const AlarmRaised& e) override;
    void OnUpload(const UploadStopped& e) override;

    // The upload services' backlog goes into each state; set before the first minute.
    void SetUploads(UploadBacklogSource source) { uploads_ = std::move(source); }
    void OnCountingChecked(const CountingChecked& e) override;
    void OnCoincidenceMinute(const CoincidenceMinute& e) override;

  private:
    MqttLink& link_;
    const AlarmWatcher& alarms_;
    UploadBacklogSource uploads_;
    int64_t countsTotal_ = 0;
    double doseTotalUsv_ = 0.0;
    std::deque<MinuteClosed> lastMinutes_;    // the last five of this measurement
    std::optional<RunEnded> lastRun_;         // its last recorded fixed-count run
    std::optional<CoincidenceMinute> tubes_;  // the two tubes' last minute, not yet sent
    int64_t coincidencesTotal_ = 0;
};

}  // namespace vx
