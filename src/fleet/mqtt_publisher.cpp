#include "fleet/mqtt_publisher.h"

#include "fleet/event_json.h"
#include "fleet/poisson_interval.h"

namespace vx {

void MqttPublisher::OnMeasurementStarted(const MeasurementStarted& e) {
    link_.PublishEvent(EventJson(e));
}

void MqttPublisher::OnMinuteClosed(const MinuteClosed& e) {
    // Since the program started, never reset: Home Assistant's total_increasing wants it so.
    countsTotal_ += e.count;
    const CountInterval ci = PoissonInterval95(e.count);
    MinuteState s;
    s.time = IsoLocalTime(e.time);
    s.minute = e.number;
    s.counts = e.count;
    s.cpm = e.cpm;
    s.cpmLow = ci.low;
    s.cpmHigh = ci.high;
    s.usvH = e.dose;
    s.countsTotal = countsTotal_;
    s.alarm = AnyAlarmActive(alarms_.watch());
    link_.PublishState(StatePayload(s));
    link_.PublishEvent(EventJson(e));
}

void MqttPublisher::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    link_.PublishEvent(EventJson(e));
}

void MqttPublisher::OnRunEnded(const RunEnded& e) {
    link_.PublishEvent(EventJson(e));
}

void MqttPublisher::OnRunBlockClosed(const RunBlockClosed& e) {
    link_.PublishEvent(EventJson(e));
}

void MqttPublisher::OnSummaryWritten(const SummaryWritten& e) {
    link_.PublishEvent(EventJson(e));
}

void MqttPublisher::OnMeasurementStopped(const MeasurementStopped& e) {
    link_.PublishEvent(EventJson(e));
}

void MqttPublisher::OnAlarm(const AlarmRaised& e) {
    link_.PublishEvent(EventJson(e));
}

}  // namespace vx
