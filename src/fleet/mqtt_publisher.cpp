/*
 * Turns each measurement event into work queued on the MQTT link: the event is copied into a
 * closure, which makes the JSON when it is called. A closed minute yields two messages, its state
 * and its event; the state joins the minute's own figures with what the publisher has gathered.
 * The totals run on across measurements, while the five-minute window and the last run start
 * afresh with each. A coincidence minute has to arrive before the closed minute of the same
 * number, or that state goes out without the tubes' figures.
 */
#include "fleet/mqtt_publisher.h"

#include "outputs/coincidence_figures.h"
#include "outputs/coincidence_json.h"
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

// The four counts are this minute's alone, while the net rate and its interval come from the
// counts since Start.
TubesState TubesOf(const CoincidenceMinute& e, int64_t coincidencesTotal) {
    TubesState t;
    t.left = e.counts.left;
    t.right = e.counts.right;
    t.coincidences = e.counts.coincidences;
    t.delayed = e.counts.delayed;
    const CoincidenceRates r = PerHour(e.sinceStart, e.windowFrames);
    t.netPerHour = r.net;
    t.netPerHourLow = r.netLow;
    t.netPerHourHigh = r.netHigh;
    t.coincidencesTotal = coincidencesTotal;
    return t;
}

// The minute's state, with what the publisher keeps beside it.
struct StateContext {
    // Everything here is a copy taken at the minute's close, so the closure that holds it reads no
    // member of the publisher when it runs later.
    int64_t countsTotal = 0;
    double doseTotalUsv = 0.0;
    double cpm5m = 0.0;
    double usvH5m = 0.0;
    std::optional<RunEnded> run;
    std::array<bool, kAlarmLevelCount> alarms{};
    std::vector<UploadBacklog> uploads;
    std::optional<TubesState> tubes;
};

std::string StateOf(const MinuteClosed& e, const StateContext& c) {
    const MinuteFigures f = FiguresOf(e);
    MinuteState s;
    s.time = IsoTime(e.time);
    s.minute = e.number;
    s.counts = e.count;
    s.cpm = f.cpm;
    s.cpmLow = f.cpmLow;
    s.cpmHigh = f.cpmHigh;
    s.cpmDeadTimeCorrected = f.cpmDeadTimeCorrected;
    s.usvH = f.usvH;
    s.usvHLow = f.usvHLow;
    s.usvHHigh = f.usvHHigh;
    s.cpm5m = c.cpm5m;
    s.usvH5m = c.usvH5m;
    if (c.run) {
        s.runCpm = c.run->cpm;
        s.runUsvH = c.run->dose;
        s.runSeconds = c.run->seconds;
    }
    s.countsTotal = c.countsTotal;
    s.doseTotalUsv = c.doseTotalUsv;
    s.warning = c.alarms[static_cast<size_t>(AlarmLevel::Warning)];
    s.alarmLevel = c.alarms[static_cast<size_t>(AlarmLevel::Alarm)];
    s.fault = c.alarms[static_cast<size_t>(AlarmLevel::Fault)];
    // Rise has no field of its own in the state: when it alone is active, `alarm` is true and the
    // other three are false.
    s.alarm =
        s.warning || s.alarmLevel || s.fault || c.alarms[static_cast<size_t>(AlarmLevel::Rise)];
    s.uploads = c.uploads;
    s.tubes = c.tubes;
    return StatePayload(s);
}

// The event, copied, is formatted on the link's thread.
template <typename Event, typename Format>
Outbox::Maker EventMaker(const Event& e, Format format) {
    return [e, format] { return Object(format(e)); };
}

}  // namespace

void MqttPublisher::OnMeasurementStarted(const MeasurementStarted& e) {
    // Otherwise the first means of a new measurement would take in the last minutes of the one
    // before.
    lastMinutes_.clear();
    lastRun_.reset();
    link_.PublishEvent(EventMaker(e, StartedJson));
}

void MqttPublisher::OnMinuteClosed(const MinuteClosed& e) {
    // Since the program started, never reset: Home Assistant's total_increasing wants it so.
    countsTotal_ += e.count;
    // A factor of zero or less counts as 1, so nothing below divides by zero. Example for the
    // dose: 120 cpm at a factor of 100 is 1.2 µSv/h; with 300 of the 600 blocks it adds 1.2 * 0.5
    // / 60 = 0.01 µSv.
    const double factor = e.conversionFactor > 0 ? e.conversionFactor : 1;
    // The minute's dose: its rate over its share of an hour (600 blocks of 0.1 s a minute).
    doseTotalUsv_ += e.cpm / factor * (e.blocks / static_cast<double>(kBlocksPerMinute)) / 60.0;
    // Added before the means are taken, so they include the minute just closed and the window is
    // not empty.
    lastMinutes_.push_back(e);
    if (lastMinutes_.size() > 5) lastMinutes_.pop_front();
    StateContext c;
    c.countsTotal = countsTotal_;
    c.doseTotalUsv = doseTotalUsv_;
    // As FiguresOf has them, without the Poisson interval it works out too.
    for (const MinuteClosed& m : lastMinutes_) {
        // Minutes weigh the same: 10 and 20 cpm give 15 while only two are held. The dose rate
        // uses each minute's own factor, so a factor changed within the window is respected.
        const double share = 1.0 / static_cast<double>(lastMinutes_.size());
        c.cpm5m += m.cpm * share;
        c.usvH5m += m.cpm / (m.conversionFactor > 0 ? m.conversionFactor : 1) * share;
    }
    c.run = lastRun_;
    c.alarms = alarms_.watch().active;
    if (uploads_) c.uploads = uploads_();
    // The numbers must match: figures kept from minute 7 do not go into the state of minute 8, and
    // the reset below drops them either way.
    if (tubes_ && tubes_->number == e.number) c.tubes = TubesOf(*tubes_, coincidencesTotal_);
    tubes_.reset();
    link_.PublishState([e, c] { return StateOf(e, c); });
    link_.PublishEvent(EventMaker(e, MinuteJson));
}

void MqttPublisher::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    link_.PublishEvent(EventMaker(e, MinuteBlockJson));
}

void MqttPublisher::OnRunEnded(const RunEnded& e) {
    // A run that was not recorded still goes out as an event, but the state keeps showing the
    // recorded one before it.
    if (e.recorded) lastRun_ = e;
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

void MqttPublisher::OnCountingChecked(const CountingChecked& e) {
    link_.PublishEvent(EventMaker(e, CountingJson));
}

void MqttPublisher::OnCoincidenceMinute(const CoincidenceMinute& e) {
    // The total grows with every coincidence event, even if a second one replaces the stored
    // figures before a minute closes.
    coincidencesTotal_ += e.counts.coincidences;
    tubes_ = e;
    link_.PublishEvent(EventMaker(e, CoincidenceMinuteJson));
}

}  // namespace vx
