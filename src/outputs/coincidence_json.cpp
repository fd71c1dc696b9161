/*
 * Turns coincidence events into JSON objects and writes each to file_ as a line. Start reports the
 * settings in use, and each minute reports its counts with the figures derived from them. Keys
 * come out in the order they are set, since ordered_json keeps insertion order.
 */
#include "outputs/coincidence_json.h"

#include "outputs/coincidence_figures.h"
#include "outputs/json_line.h"

namespace vx {

using nlohmann::ordered_json;

std::string CoincidenceStartJson(const CoincidenceStarted& e) {
    ordered_json j = JsonEvent("coincidence_start", e.time);
    j["window_frames"] = e.windowFrames;
    j["delay_frames"] = e.delayFrames;
    j["delay_ms"] = JsonNumber(e.delayFrames * kMsPerSample);
    j["left_threshold"] = e.leftThreshold;
    j["right_threshold"] = e.rightThreshold;
    j["dead_frames"] = e.deadFrames;
    return JsonLine(j);
}

std::string CoincidenceMinuteJson(const CoincidenceMinute& e) {
    const ChannelCounts& c = e.counts;
    const CoincidenceFigures f = FiguresOf(c, e.windowFrames);
    // Rates use the counts since Start, unlike f, which covers this minute alone: a net of 5 in
    // 600 seconds gives 5 × 3600 / 600 = 30 per hour.
    const CoincidenceRates r = PerHour(e.sinceStart, e.windowFrames);
    ordered_json j = JsonEvent("coincidence", e.time);
    j["minute"] = e.number;
    j["left"] = c.left;
    j["right"] = c.right;
    j["coincidences"] = c.coincidences;
    j["delayed"] = c.delayed;
    j["expected_accidentals"] = JsonNumber(f.expectedAccidentals);
    j["net"] = f.net;
    j["net_low"] = JsonNumber(f.netLow);
    j["net_high"] = JsonNumber(f.netHigh);
    // Length of this minute's sound, not of the stretch behind the hourly rates.
    j["seconds"] = JsonNumber(f.seconds);
    j["net_per_hour"] = JsonNumber(r.net);
    j["net_per_hour_low"] = JsonNumber(r.netLow);
    j["net_per_hour_high"] = JsonNumber(r.netHigh);
    return JsonLine(j);
}

void CoincidenceJson::OnCoincidenceStarted(const CoincidenceStarted& e) {
    file_.WriteLine(CoincidenceStartJson(e));
}

void CoincidenceJson::OnCoincidenceMinute(const CoincidenceMinute& e) {
    file_.WriteLine(CoincidenceMinuteJson(e));
}

}  // namespace vx
