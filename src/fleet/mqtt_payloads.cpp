#include "fleet/mqtt_payloads.h"

#include <ctime>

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

}  // namespace

FleetTopics TopicsFor(const std::string& id) {
    const std::string base = "vextrion/" + id + "/";
    return {base + "state", base + "events", base + "availability"};
}

std::vector<MqttMessage> DiscoveryConfigs(const std::string& id, const std::string& deviceName,
                                          const std::string& version) {
    const FleetTopics topics = TopicsFor(id);
    const std::string node = "vextrion_" + id;
    const json device = {{"identifiers", json::array({node})},
                         {"name", "Vextrion " + id},
                         {"model", deviceName.empty() ? std::string("Vextrion") : deviceName},
                         {"manufacturer", "Vextrion"},
                         {"sw_version", version}};
    std::vector<MqttMessage> configs;
    for (const SensorSpec& s : kSensors) {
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
    if (!s.uploads.empty()) {
        json uploads = json::object();
        for (const UploadBacklog& u : s.uploads) {
            json last = nullptr;
            if (u.lastDeliveredUtc > 0) {
                const std::time_t t = static_cast<std::time_t>(u.lastDeliveredUtc);
                std::tm utc{};
                char text[32];
                if (::gmtime_r(&t, &utc) &&
                    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc))
                    last = text;
            }
            uploads[u.service] = {{"pending", u.pending},
                                  {"dropped", u.dropped},
                                  {"last_delivery", last},
                                  {"stopped", u.stopped}};
        }
        state["uploads"] = uploads;
    }
    return Dump(state);
}

}  // namespace vx
