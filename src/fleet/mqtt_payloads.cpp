#include "fleet/mqtt_payloads.h"

#include <nlohmann/json.hpp>

#include "outputs/number_text.h"

namespace vx {

namespace {

using json = nlohmann::ordered_json;

// Device names come from the sound system: bytes that are not UTF-8 become U+FFFD, never a throw.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct SensorSpec {
    const char* component;  // "sensor" or "binary_sensor"
    const char* key;        // the last topic level and the unique id's tail
    const char* name;
    const char* valueTemplate;
    const char* unit;  // null: none
    const char* stateClass;
    const char* deviceClass;
};

// No device class for the dose rate: Home Assistant has none for radiation.
constexpr SensorSpec kSensors[] = {
    {"sensor", "cpm", "Count rate", "{{ value_json.cpm }}", "CPM", "measurement", nullptr},
    {"sensor", "usv_h", "Dose rate", "{{ value_json.usv_h }}", "\u00B5Sv/h", "measurement",
     nullptr},
    {"sensor", "counts", "Counts", "{{ value_json.counts_total }}", "counts", "total_increasing",
     nullptr},
    {"binary_sensor", "alarm", "Alarm", "{{ 'ON' if value_json.alarm else 'OFF' }}", nullptr,
     nullptr, "safety"},
};

// A minute's count is its rate per minute.
constexpr SensorSpec kTubeSensors[] = {
    {"sensor", "left_cpm", "Left tube count rate", "{{ value_json.left }}", "CPM", "measurement",
     nullptr},
    {"sensor", "right_cpm", "Right tube count rate", "{{ value_json.right }}", "CPM", "measurement",
     nullptr},
    {"sensor", "coincidences", "Coincidences", "{{ value_json.coincidences_total }}", "counts",
     "total_increasing", nullptr},
    {"sensor", "net_per_hour", "Net coincidence rate", "{{ value_json.net_per_hour }}", "1/h",
     "measurement", nullptr},
};

}  // namespace

FleetTopics TopicsFor(const std::string& id) {
    const std::string base = "vextrion/" + id + "/";
    return {base + "state", base + "events", base + "availability"};
}

std::vector<MqttMessage> DiscoveryConfigs(const std::string& id, const std::string& deviceName,
                                          const std::string& version, bool twoTubes) {
    const FleetTopics topics = TopicsFor(id);
    const std::string node = "vextrion_" + id;
    const json device = {{"identifiers", json::array({node})},
                         {"name", "Vextrion " + id},
                         {"model", deviceName.empty() ? std::string("Vextrion") : deviceName},
                         {"manufacturer", "Vextrion"},
                         {"sw_version", version}};
    std::vector<MqttMessage> configs;
    std::vector<SensorSpec> sensors(std::begin(kSensors), std::end(kSensors));
    if (twoTubes) sensors.insert(sensors.end(), std::begin(kTubeSensors), std::end(kTubeSensors));
    for (const SensorSpec& s : sensors) {
        json config = {{"name", s.name},
                       {"unique_id", node + "_" + s.key},
                       {"object_id", node + "_" + s.key},
                       {"state_topic", topics.state},
                       {"value_template", s.valueTemplate},
                       {"availability_topic", topics.availability},
                       {"payload_available", kOnline},
                       {"payload_not_available", kOffline},
                       {"device", device}};
        if (s.unit) config["unit_of_measurement"] = s.unit;
        if (s.stateClass) config["state_class"] = s.stateClass;
        if (s.deviceClass) config["device_class"] = s.deviceClass;
        if (std::string(s.component) == "binary_sensor") {
            config["payload_on"] = "ON";
            config["payload_off"] = "OFF";
        }
        configs.push_back(
            {"homeassistant/" + std::string(s.component) + "/" + node + "/" + s.key + "/config",
             Dump(config), true});
    }
    return configs;
}

std::string StatePayload(const MinuteState& s) {
    json state = {{"time", s.time},
                  {"minute", s.minute},
                  {"counts", s.counts},
                  {"cpm", RoundedTo(s.cpm)},
                  {"cpm_low", RoundedTo(s.cpmLow)},
                  {"cpm_high", RoundedTo(s.cpmHigh)},
                  {"usv_h", RoundedTo(s.usvH)},
                  {"counts_total", s.countsTotal},
                  {"alarm", s.alarm}};
    if (const auto& t = s.tubes) {
        state["left"] = t->left;
        state["right"] = t->right;
        state["coincidences"] = t->coincidences;
        state["delayed"] = t->delayed;
        state["net_per_hour"] = RoundedTo(t->netPerHour);
        state["net_per_hour_low"] = RoundedTo(t->netPerHourLow);
        state["net_per_hour_high"] = RoundedTo(t->netPerHourHigh);
        state["coincidences_total"] = t->coincidencesTotal;
    }
    return Dump(state);
}

}  // namespace vx
