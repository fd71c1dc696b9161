#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fleet/upload_backlog.h"

namespace vx {

// What goes on the state topic for one closed minute.
struct MinuteState {
    std::string time;  // ISO 8601 with offset, the minute's close
    int64_t minute = 0;
    int64_t counts = 0;
    double cpm = 0.0;
    double cpmLow = 0.0;
    double cpmHigh = 0.0;
    double usvH = 0.0;
    int64_t countsTotal = 0;             // closed minutes' counts since the program started
    bool alarm = false;                  // a warning, alarm or fault is active
    std::vector<UploadBacklog> uploads;  // with --uploads: each service's outbox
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

// The retained Home Assistant discovery configs: count rate, dose rate, counts and the alarm.
std::vector<MqttMessage> DiscoveryConfigs(const std::string& id, const std::string& deviceName,
                                          const std::string& version);

std::string StatePayload(const MinuteState& state);

}  // namespace vx
