#include "fleet/mqtt_publisher.h"

#include "outputs/json_events.h"
#include "outputs/minute_figures.h"
#include "outputs/number_text.h"

namespace vx {

namespace {

// The --events line without its line end: the same object on the broker as in the file.
std::string Object(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

}  // namespace

void MqttPublisher::OnMeasurementStarted(const MeasurementStarted& e) {
    link_.PublishEvent(Object(StartedJson(e)));
}

void MqttPublisher::OnMinuteClosed(const MinuteClosed& e) {
    // Since the program started, never reset: Home Assistant's total_increasing wants it so.
    countsTotal_ += e.count;
    const MinuteFigures f = FiguresOf(e);
    MinuteState s;
    s.time = IsoTime(e.time);
    s.minute = e.number;
    s.counts = e.count;
    s.cpm = f.cpm;
    s.cpmLow = f.cpmLow;
    s.cpmHigh = f.cpmHigh;
    s.usvH = f.usvH;
    s.countsTotal = countsTotal_;
    s.alarm = AnyAlarmActive(alarms_.watch());
    link_.PublishState(StatePayload(s));
    link_.PublishEvent(Object(MinuteJson(e)));
}

void MqttPublisher::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    link_.PublishEvent(Object(MinuteBlockJson(e)));
}

void MqttPublisher::OnRunEnded(const RunEnded& e) {
    link_.PublishEvent(Object(RunJson(e)));
}

void MqttPublisher::OnRunBlockClosed(const RunBlockClosed& e) {
    link_.PublishEvent(Object(RunBlockJson(e)));
}

void MqttPublisher::OnSummaryWritten(const SummaryWritten& e) {
    link_.PublishEvent(Object(SummaryJson(e)));
}

void MqttPublisher::OnMeasurementStopped(const MeasurementStopped& e) {
    link_.PublishEvent(Object(StoppedJson(e)));
}

void MqttPublisher::OnAlarm(const AlarmRaised& e) {
    link_.PublishEvent(Object(AlarmJson(e)));
}

}  // namespace vx
