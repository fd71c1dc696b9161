#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fleet/upload_backlog.h"

namespace vx {

// The two tubes' figures of the same minute (--coincidence).
struct TubesState {
    int64_t left = 0;
    int64_t right = 0;
    int64_t coincidences = 0;
    int64_t delayed = 0;
    double netPerHour = 0.0;  // since Start, with its exact 95 % interval
    double netPerHourLow = 0.0;
    double netPerHourHigh = 0.0;
    int64_t coincidencesTotal = 0;  // since the program started
};

// What goes on the state topic for one closed minute.
struct MinuteState {
    std::string time;  // ISO 8601 with offset, the minute's close
    int64_t minute = 0;
    int64_t counts = 0;
    double cpm = 0.0;
    double cpmLow = 0.0;  // the exact 95 % interval of the count
    double cpmHigh = 0.0;
    std::optional<double> cpmDeadTimeCorrected;  // none when the dead time fills the minute
    double usvH = 0.0;
    double usvHLow = 0.0;
    double usvHHigh = 0.0;
    double cpm5m = 0.0;  // the mean of the last five closed minutes (fewer at the start)
    double usvH5m = 0.0;
    std::optional<double> runCpm;  // the last recorded fixed-count run of this measurement
    std::optional<double> runUsvH;
    std::optional<double> runSeconds;
    int64_t countsTotal = 0;    // closed minutes' counts since the program started
    double doseTotalUsv = 0.0;  // the closed minutes' dose since the program started, µSv
    bool warning = false;
    bool alarmLevel = false;             // the alarm level, raised
    bool fault = false;                  // the tube or its cable
    bool alarm = false;                  // any of the three, or the relative alarm
    std::optional<TubesState> tubes;     // --coincidence: the two tubes' figures
    std::vector<UploadBacklog> uploads;  // with --uploads: each service's outbox
};

// What goes on a gamma probe's state topic for one closed minute of its spectrum.
struct SpectrumState {
    std::string time;  // ISO 8601 with offset, the minute's close
    int64_t minute = 0;
    int64_t counts = 0;  // the pulses the spectrum took in the minute
    double realSeconds = 0.0;
    double liveSeconds = 0.0;
    double cps = 0.0;  // counts over live time, with the exact 95 % interval of the count
    double cpsLow = 0.0;
    double cpsHigh = 0.0;
    int64_t rejected = 0;
    double rejectedShare = 0.0;  // in % of the minute's pulses
    int64_t countsTotal = 0;     // closed minutes' counts since the program started
};

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
};

struct FleetTopics {
    std::string state;         // vextrion/<id>/state
    std::string events;        // vextrion/<id>/events
    std::string availability;  // vextrion/<id>/availability
};
FleetTopics TopicsFor(const std::string& id);

inline constexpr const char* kHomeAssistantStatusTopic = "homeassistant/status";
inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";

// A counter's entities turn unavailable in Home Assistant when no state has come for this long:
// three minutes, where one comes every minute.
inline constexpr int kStateExpirySeconds = 180;

// The retained Home Assistant discovery configs: the rates, their averages and the fixed-count
// result, the totals, and one binary sensor for each alarm condition; with `twoTubes`, each tube's
// count rate, the coincidences and the net rate too.
std::vector<MqttMessage> DiscoveryConfigs(const std::string& id, const std::string& deviceName,
                                          const std::string& version, bool twoTubes = false);

// The topics of every retained message a counter of this id leaves: its configs (those of
// earlier versions too), its state and its availability; with `twoTubes`, the tubes' configs.
std::vector<std::string> RetainedTopics(const std::string& id, bool twoTubes = false);

std::string StatePayload(const MinuteState& state);

// The same for a gamma probe (`--spectrum`): its rate, the rejected share and its counts.
std::vector<MqttMessage> SpectrumDiscoveryConfigs(const std::string& id,
                                                  const std::string& deviceName,
                                                  const std::string& version);
std::vector<std::string> SpectrumRetainedTopics(const std::string& id);
std::string SpectrumStatePayload(const SpectrumState& state);

}  // namespace vx
