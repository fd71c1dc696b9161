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

std::string StateOf(const MinuteClosed& e, int64_t countsTotal, bool alarm,
                    std::vector<UploadBacklog> uploads) {
    const MinuteFigures f = FiguresOf(e);
    MinuteState s;
    s.time = IsoTime(e.time);
    s.minute = e.number;
    s.counts = e.count;
    s.cpm = f.cpm;
    s.cpmLow = f.cpmLow;
    s.cpmHigh = f.cpmHigh;
    s.usvH = f.usvH;
    s.countsTotal = countsTotal;
    s.alarm = alarm;
    s.uploads = std::move(uploads);
    return StatePayload(s);
}

// The event, copied, is formatted on the link's thread.
template <typename Event, typename Format>
Outbox::Maker EventMaker(const Event& e, Format format) {
    return [e, format] { return Object(format(e)); };
}

}  // namespace

void MqttPublisher::OnMeasurementStarted(const MeasurementStarted& e) {
    link_.PublishEvent(EventMaker(e, StartedJson));
}

void MqttPublisher::OnMinuteClosed(const MinuteClosed& e) {
    // Since the program started, never reset: Home Assistant's total_increasing wants it so.
    countsTotal_ += e.count;
    link_.PublishState([e, total = countsTotal_, alarm = AnyAlarmActive(alarms_.watch()),
                        uploads = uploads_ ? uploads_() : std::vector<UploadBacklog>()] {
        return StateOf(e, total, alarm, uploads);
    });
    link_.PublishEvent(EventMaker(e, MinuteJson));
}

void MqttPublisher::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    link_.PublishEvent(EventMaker(e, MinuteBlockJson));
}

void MqttPublisher::OnRunEnded(const RunEnded& e) {
    link_.PublishEvent(EventMaker(e, RunJson));
}

void MqttPublisher::OnRunBlockClosed(const RunBlockClosed& e) {
    link_.PublishEvent(EventMaker(e, RunBlockJson));
}

void MqttPublisher::OnSummaryWritten(const SummaryWritten& e) {
    link_.PublishEvent(EventMaker(e, SummaryJson));
}

void MqttPublisher::OnMeasurementStopped(const MeasurementStopped& e) {
    link_.PublishEvent(EventMaker(e, StoppedJson));
}

void MqttPublisher::OnAlarm(const AlarmRaised& e) {
    link_.PublishEvent(EventMaker(e, AlarmJson));
}

void MqttPublisher::OnUpload(const UploadStopped& e) {
    link_.PublishEvent(EventMaker(e, UploadJson));
}

}  // namespace vx
