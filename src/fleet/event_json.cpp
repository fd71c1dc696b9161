/*
 * Renders measurement events as JSON text. Each EventJson overload starts with Head, so the
 * event's name and time come first, adds its own fields and finishes in Dump. The ordered JSON
 * type keeps the fields in the order they are added here.
 */
#include "fleet/event_json.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fleet/alarm_watch.h"
#include "fleet/mqtt_payloads.h"
#include "fleet/poisson_interval.h"

namespace vx {

namespace {

using json = nlohmann::ordered_json;

// Indent -1 keeps the object on one line, and non-ASCII text stays UTF-8 instead of being escaped.
// Bytes that are not valid UTF-8, say in a device name, become the replacement character; the
// library's default would throw.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json Head(const char* event, const LocalTime& time) {
    return json{{"event", event}, {"time", IsoLocalTime(time)}};
}

}  // namespace

std::string IsoLocalTime(const LocalTime& t) {
    // The sign is printed on its own, so the offset is split from its absolute value: -12600 s is
    // 210 minutes and gives "-03:30", where signed division would put a minus on the minutes too.
    const int offset = std::abs(t.utcOffsetSeconds) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.utcOffsetSeconds < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
}

std::string EventJson(const MeasurementStarted& e) {
    json j = Head("start", e.time);
    j["device"] = e.deviceName;
    j["log"] = e.logBaseName;
    j["conversion_factor"] = e.settings.conversionFactor;
    j["fixed_count_target"] = e.settings.fixedCountTarget;
    j["trigger_threshold"] = e.settings.triggerThreshold;
    j["dead_time_s"] = DetectorDeadTimeSeconds(e.deadFrames);
    return Dump(j);
}

std::string EventJson(const MinuteClosed& e) {
    const CountInterval ci = PoissonInterval95(e.count);
    // A factor of 0 or less becomes 1, so the divisions below stay finite. The dose range is the
    // count's 95 % interval over the factor: a high bound of 30 with a factor of 150 gives 0.2
    // µSv/h.
    const double factor = e.conversionFactor > 0 ? e.conversionFactor : 1;
    json j = Head("minute", e.time);
    j["minute"] = e.number;
    j["counts"] = e.count;
    j["cpm"] = RoundTo4(e.cpm);
    j["cpm_low"] = RoundTo4(ci.low);
    j["cpm_high"] = RoundTo4(ci.high);
    j["usv_h"] = RoundTo4(e.dose);
    j["usv_h_low"] = RoundTo4(ci.low / factor);
    j["usv_h_high"] = RoundTo4(ci.high / factor);
    return Dump(j);
}

std::string EventJson(const MinuteBlockClosed& e) {
    json j = Head("block5", e.time);
    j["block"] = e.number;
    j["start"] = IsoLocalTime(e.start);
    j["counts"] = e.counts;
    j["cpm"] = RoundTo4(e.cpm);
    j["usv_h"] = RoundTo4(e.dose);
    return Dump(j);
}

std::string EventJson(const RunEnded& e) {
    json j = Head("run", e.time);
    j["run"] = e.indexInBlock;
    j["recorded"] = e.recorded;
    j["seconds"] = RoundTo4(e.seconds);
    j["cpm"] = RoundTo4(e.cpm);
    j["usv_h"] = RoundTo4(e.dose);
    j["target"] = e.target;
    return Dump(j);
}

std::string EventJson(const RunBlockClosed& e) {
    json j = Head("block10", e.time);
    j["block"] = e.number;
    j["recorded"] = e.recorded;
    j["start"] = IsoLocalTime(e.start);
    // A block that was not recorded has no times or rates in its object; a reader has to look at
    // "recorded" before using them.
    if (e.recorded) {
        // Made an array explicitly, because a default JSON value with nothing pushed to it would
        // print as null, not [].
        json seconds = json::array();
        for (double s : e.seconds) seconds.push_back(RoundTo4(s));
        j["seconds"] = seconds;
        j["average_s"] = RoundTo4(e.averageSeconds);
        j["cpm"] = RoundTo4(e.cpm);
        j["usv_h"] = RoundTo4(e.dose);
    }
    j["target"] = e.target;
    return Dump(j);
}

std::string EventJson(const SummaryWritten& e) {
    json j = Head("summary", e.time);
    j["kind"] = SummaryWord(e.kind);
    j["minutes"] = e.minutesTotal;
    j["minute_counts"] = e.minuteCountSum;
    j["usv_h"] = RoundTo4(e.totalMinuteDose);
    j["runs"] = e.runsTotal;
    j["run_usv_h"] = RoundTo4(e.totalRunDose);
    j["total_counts"] = e.totalCount;
    j["total_seconds"] = e.totalSeconds;
    return Dump(j);
}

std::string EventJson(const MeasurementStopped& e) {
    return Dump(Head("stop", e.time));
}

std::string EventJson(const AlarmRaised& e) {
    json j = Head("alarm", e.time);
    j["level"] = AlarmLevelName(e.level);
    j["state"] = e.active ? "on" : "off";
    // The unit of value and threshold follows the level: µSv/h for warning and alarm, seconds for
    // the fault, CPM for the rise.
    j["value"] = RoundTo4(e.value);
    j["threshold"] = RoundTo4(e.threshold);
    j["text"] = e.text;
    return Dump(j);
}

}  // namespace vx
