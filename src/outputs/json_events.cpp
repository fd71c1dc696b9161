/*
 * Turns the events of a measurement into JSON and writes them out as they come. Each listener
 * method hands its event to the matching builder function, which fills an ordered object, so that
 * keys appear in the order they are assigned, and returns the finished text. The listener then
 * passes that text to its OutputFile, where write failures are counted and told. The builders hold
 * no state, so they can be called without a listener and in any order.
 */
#include "outputs/json_events.h"

#include "outputs/json_line.h"
#include "outputs/minute_figures.h"
#include "outputs/number_text.h"

namespace vx {

namespace {

using nlohmann::ordered_json;

constexpr auto* Number = &JsonNumber;
constexpr auto* Event = &JsonEvent;
constexpr auto* Line = &JsonLine;

// Takes the first `count` values but at most N, so a count of 12 for an array of 10 ends after 10.
// A negative count cast to size_t becomes huge and is held to N in the same way.
template <size_t N>
ordered_json Numbers(const std::array<double, N>& values, size_t count) {
    ordered_json list = ordered_json::array();
    for (size_t i = 0; i < count && i < N; ++i) list.push_back(Number(values[i]));
    return list;
}

// The settings of the "start" event and of the sidecar file.
ordered_json SettingsObject(const MeasurementStarted& e) {
    const CounterSettings& s = e.settings;
    ordered_json settings;
    settings["conversion_factor"] = s.conversionFactor;
    settings["fixed_count_target"] = s.fixedCountTarget;
    // Any shape other than Tone is written as "pulse", and the dead time below follows the same
    // choice: only the one of the shape in use appears.
    settings["pulse_shape"] = s.pulseShape == PulseShape::Tone ? "tone" : "pulse";
    settings["trigger_threshold"] = s.triggerThreshold;
    settings["dead_time_ms"] =
        Number(s.pulseShape == PulseShape::Tone ? s.toneDeadTimeMs : s.pulseDeadTimeMs);
    settings["dead_frames"] = e.deadFrames;
    // Assigned directly, without the rounding that Number applies to the millisecond values.
    settings["dead_time_s"] = DetectorDeadTimeSeconds(e.deadFrames);
    settings["trigger_delay_ms"] = Number(s.triggerDelayMs);
    // Only the value 1 gives true; any other reads as false.
    settings["polarity_inverted"] = s.polarityInverted == 1;
    settings["dc_offset"] = s.dcOffset;
    // Only when one is set: without it a run reads as it always did.
    if (s.highPassHz > 0) settings["high_pass_hz"] = s.highPassHz;
    return settings;
}

}  // namespace

std::string StartedJson(const MeasurementStarted& e) {
    ordered_json j = Event("start", e.time);
    j["device"] = e.deviceName;
    // The base name without its folder, so the line does not tell where the log lies.
    j["log"] = e.logBaseName + ".txt";
    j["settings"] = SettingsObject(e);
    return Line(j);
}

std::string MeasurementSidecarJson(const MeasurementStarted& e) {
    // Built without Event, because this is a document of its own and not a line of the events
    // file: it has no "event" key, and its time stands under "start".
    ordered_json j;
    j["start"] = IsoTime(e.time);
    j["device"] = e.deviceName;
    j["log"] = e.logBaseName + ".txt";
    // These names are derived from the base name alone; nothing here checks that the files exist.
    j["data_file"] = e.logBaseName + ".csv";
    j["blocks_file"] = e.logBaseName + "-blocks.csv";
    j["runs_file"] = e.logBaseName + "-runs.csv";
    j["settings"] = SettingsObject(e);
    // Indented by 2, where JsonLine puts everything on one line. The replace handler matters here
    // too: with the default one, dump throws on a device name that is not valid UTF-8.
    return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::string MinuteJson(const MinuteClosed& e) {
    // The same figures as in the CSV row, so both outputs agree on a minute.
    const MinuteFigures f = FiguresOf(e);
    ordered_json j = Event("minute", e.time);
    j["minute"] = e.number;
    j["counts"] = e.count;
    j["cpm"] = Number(f.cpm);
    j["cpm_low"] = Number(f.cpmLow);
    j["cpm_high"] = Number(f.cpmHigh);
    // The key stays, with null, when there is no corrected rate, so every minute line has the same
    // keys.
    j["cpm_dead_time_corrected"] =
        f.cpmDeadTimeCorrected ? Number(*f.cpmDeadTimeCorrected) : ordered_json(nullptr);
    j["usv_h"] = Number(f.usvH);
    j["usv_h_low"] = Number(f.usvHLow);
    j["usv_h_high"] = Number(f.usvHHigh);
    j["gap_s"] = Number(e.gapSeconds);
    return Line(j);
}

std::string MinuteBlockJson(const MinuteBlockClosed& e) {
    ordered_json j = Event("block5", e.time);
    j["block"] = e.number;
    // The block's own beginning; "time" is that of the event.
    j["start"] = IsoTime(e.start);
    j["counts"] = e.counts;
    j["cpm"] = Number(e.cpm);
    j["usv_h"] = Number(e.dose);
    return Line(j);
}

std::string RunJson(const RunEnded& e) {
    ordered_json j = Event("run", e.time);
    j["run"] = e.indexInBlock;
    // The figures below are written even when this is false, unlike in RunBlockJson, so a reader
    // has to look at this flag to tell the two cases apart.
    j["recorded"] = e.recorded;
    j["seconds"] = Number(e.seconds);
    j["target"] = e.target;
    j["cpm"] = Number(e.cpm);
    j["usv_h"] = Number(e.dose);
    return Line(j);
}

std::string RunBlockJson(const RunBlockClosed& e) {
    ordered_json j = Event("block10", e.time);
    j["block"] = e.number;
    j["start"] = IsoTime(e.start);
    j["recorded"] = e.recorded;
    j["target"] = e.target;
    // For a block that was not recorded the figures are left out altogether, so a reader cannot
    // take a zero for a measured value.
    if (e.recorded) {
        j["seconds"] = Numbers(e.seconds, e.seconds.size());
        j["average_seconds"] = Number(e.averageSeconds);
        j["cpm"] = Number(e.cpm);
        j["usv_h"] = Number(e.dose);
    }
    return Line(j);
}

std::string SummaryJson(const SummaryWritten& e) {
    ordered_json j = Event("summary", e.time);
    j["kind"] = e.kind == SummaryKind::Stop ? "stop" : "break";
    ordered_json counts = ordered_json::array();
    // The bound of 5 keeps the index in range whatever partialMinutes says. With 3 partial minutes
    // the list has three counts; with 0 it is written empty and the two averages below are left
    // out.
    for (int32_t i = 0; i < e.partialMinutes && i < 5; ++i)
        counts.push_back(e.minuteCounts[static_cast<size_t>(i)]);
    j["partial_minute_counts"] = counts;
    if (e.partialMinutes > 0) {
        j["partial_minute_cpm"] = Number(e.partialMinuteCpm);
        j["partial_minute_usv_h"] = Number(e.partialMinuteDose);
    }
    j["partial_runs"] = e.partialRuns;
    // The number of partial runs is written in any case, but their times and averages only when
    // the event marks them as reported. Numbers keeps the list within the array even if
    // partialRuns exceeds it.
    if (e.partialRunsReported) {
        j["partial_run_seconds"] = Numbers(e.runSeconds, static_cast<size_t>(e.partialRuns));
        j["partial_run_cpm"] = Number(e.partialRunCpm);
        j["partial_run_usv_h"] = Number(e.partialRunDose);
    }
    // The totals are written for both kinds of summary, also when they are 0.
    j["minutes"] = e.minutesTotal;
    j["minute_count_sum"] = e.minuteCountSum;
    j["minute_average_usv_h"] = Number(e.totalMinuteDose);
    j["runs"] = e.runsTotal;
    j["run_average_usv_h"] = Number(e.totalRunDose);
    j["total_counts"] = e.totalCount;
    j["total_seconds"] = e.totalSeconds;
    return Line(j);
}

std::string StoppedJson(const MeasurementStopped& e) {
    ordered_json j = Event("stop", e.time);
    j["measuring"] = e.wasMeasuring;
    j["reason"] = StopReasonName(e.reason);
    return Line(j);
}

std::string GapJson(const SoundGap& e) {
    ordered_json j = Event("gap", e.time);
    j["seconds"] = Number(e.seconds);
    j["cause"] = GapCauseName(e.cause);
    j["measuring"] = e.measuring;
    return Line(j);
}

std::string CountingJson(const CountingChecked& e) {
    ordered_json j = Event("counting", e.time);
    j["state"] = e.active ? "on" : "off";
    j["cause"] = e.cause;
    j["short_interval_sigma"] = Number(e.shortExcessSigma);
    j["mains_locking"] = Number(e.mainsLocking);
    j["dispersion"] = Number(e.dispersion);
    j["text"] = e.text;
    return Line(j);
}

std::string AlarmJson(const AlarmRaised& e) {
    ordered_json j = Event("alarm", e.time);
    j["level"] = AlarmLevelName(e.level);
    // One event type carries both changes: an alarm that is no longer active gives a line with
    // "off".
    j["state"] = e.active ? "on" : "off";
    j["value"] = Number(e.value);
    j["threshold"] = Number(e.threshold);
    j["text"] = e.text;
    return Line(j);
}

std::string UploadJson(const UploadStopped& e) {
    ordered_json j = Event("upload", e.time);
    j["service"] = e.service;
    // A constant, since the event tells only of an upload that stopped.
    j["state"] = "stopped";
    j["text"] = e.text;
    return Line(j);
}

bool JsonEvents::Open(const std::string& path, std::string* reason) {
    if (path == "-") {
        file_.UseStdout();
        return true;
    }
    // Passing `reason` on decides who tells of a failure: with a pointer the text goes to the
    // caller alone, with null the OutputFile sends the notice itself.
    return file_.Open(path, false, reason);
}

// If Open was never called, WriteLine drops the line without counting it, so this listener may be
// registered without an events file.
void JsonEvents::OnMeasurementStarted(const MeasurementStarted& e) {
    file_.WriteLine(StartedJson(e));
}
void JsonEvents::OnMinuteClosed(const MinuteClosed& e) {
    file_.WriteLine(MinuteJson(e));
}
void JsonEvents::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    file_.WriteLine(MinuteBlockJson(e));
}
void JsonEvents::OnRunEnded(const RunEnded& e) {
    file_.WriteLine(RunJson(e));
}
void JsonEvents::OnRunBlockClosed(const RunBlockClosed& e) {
    file_.WriteLine(RunBlockJson(e));
}
void JsonEvents::OnSummaryWritten(const SummaryWritten& e) {
    file_.WriteLine(SummaryJson(e));
}
// The file is not closed here, unlike the data file: the events of the next measurement follow in
// it.
void JsonEvents::OnMeasurementStopped(const MeasurementStopped& e) {
    file_.WriteLine(StoppedJson(e));
}
void JsonEvents::OnAlarm(const AlarmRaised& e) {
    file_.WriteLine(AlarmJson(e));
}
void JsonEvents::OnSoundGap(const SoundGap& e) {
    file_.WriteLine(GapJson(e));
}
void JsonEvents::OnCountingChecked(const CountingChecked& e) {
    file_.WriteLine(CountingJson(e));
}

void JsonEvents::OnUpload(const UploadStopped& e) {
    file_.WriteLine(UploadJson(e));
}

}  // namespace vx
