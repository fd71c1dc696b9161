/*
 * Builds the MQTT topics and JSON texts through which Home Assistant discovers a device and reads
 * its values; nothing here connects or sends. Static sensor tables drive both the discovery
 * configs and the lists of topics to clear, so a row added to a table reaches both. The state
 * builders write one JSON object per minute, and the templates in the tables pick their fields out
 * of it by key. Key names in the tables and in the state builders must therefore change together.
 * The functions share no mutable state, and each result depends on the arguments alone.
 */
#include "fleet/mqtt_payloads.h"

#include <ctime>
#include <nlohmann/json.hpp>
#include <span>

#include "outputs/number_text.h"

namespace vx {

// For id "lab" this gives vextrion/lab/state, vextrion/lab/events and vextrion/lab/availability.
// The configs and the clearing lists take their names from here too, so a changed layout stays
// consistent among them.
FleetTopics TopicsFor(const std::string& id) {
    const std::string base = "vextrion/" + id + "/";
    return {base + "state", base + "events", base + "availability"};
}

namespace {

using json = nlohmann::ordered_json;

// Device names come from the sound system: bytes that are not UTF-8 become U+FFFD, never a throw.
std::string Dump(const json& value) {
    // Indent -1 gives one compact line, and the false leaves UTF-8 such as the micro sign as it is
    // instead of escaping it. The library's default error handler would throw on a malformed byte.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json Number(double v) {
    return RoundedTo(v);
}

// An absent value becomes an explicit null, not a missing key, so a template such as
// value_json.run_cpm still finds its field.
json Maybe(const std::optional<double>& v) {
    return v ? Number(*v) : json(nullptr);
}

// One row per Home Assistant entity. The pointers refer to string literals, so copying a row is
// cheap and leaves no lifetime to manage.
struct SensorSpec {
    const char* component;  // "sensor" or "binary_sensor"
    // Changing a key moves the config to another topic and gives the entity a new unique id, so
    // Home Assistant sees a different entity.
    const char* key;        // the last topic level and the unique id's tail
    const char* name;
    const char* valueTemplate;
    const char* unit;  // null: none
    const char* stateClass;
    const char* deviceClass;
    const char* attributesTemplate;  // null: no attributes
};

constexpr const char* kUsvH = "\u00B5Sv/h";

// No device class for the dose rate: Home Assistant has none for radiation. A null in the state
// ("None" in a template) leaves the sensor unknown.
constexpr SensorSpec kSensors[] = {
    {"sensor", "cpm", "Count rate", "{{ value_json.cpm }}", "CPM", "measurement", nullptr,
     "{{ {'low_95': value_json.cpm_low, 'high_95': value_json.cpm_high} | tojson }}"},
    {"sensor", "usv_h", "Dose rate", "{{ value_json.usv_h }}", kUsvH, "measurement", nullptr,
     "{{ {'low_95': value_json.usv_h_low, 'high_95': value_json.usv_h_high} | tojson }}"},
    {"sensor", "usv_h_5m", "Dose rate, 5-minute average", "{{ value_json.usv_h_5m }}", kUsvH,
     "measurement", nullptr, "{{ {'cpm': value_json.cpm_5m} | tojson }}"},
    {"sensor", "cpm_dead_time_corrected", "Count rate, dead-time corrected",
     "{{ value_json.cpm_dead_time_corrected }}", "CPM", "measurement", nullptr, nullptr},
    {"sensor", "run_usv_h", "Fixed-count dose rate", "{{ value_json.run_usv_h }}", kUsvH,
     "measurement", nullptr,
     "{{ {'cpm': value_json.run_cpm, 'seconds': value_json.run_seconds} | tojson }}"},
    {"sensor", "counts", "Counts", "{{ value_json.counts_total }}", "counts", "total_increasing",
     nullptr, nullptr},
    {"sensor", "dose_total", "Total dose", "{{ value_json.dose_total_usv }}", "\u00B5Sv",
     "total_increasing", nullptr, nullptr},
    {"binary_sensor", "warning", "Warning", "{{ 'ON' if value_json.alarms.warning else 'OFF' }}",
     nullptr, nullptr, "safety", nullptr},
    {"binary_sensor", "alarm", "Alarm", "{{ 'ON' if value_json.alarms.alarm else 'OFF' }}", nullptr,
     nullptr, "safety", nullptr},
    {"binary_sensor", "fault", "Tube or cable fault",
     "{{ 'ON' if value_json.alarms.fault else 'OFF' }}", nullptr, nullptr, "problem", nullptr},
};

// A minute's count is its rate per minute.
constexpr SensorSpec kTubeSensors[] = {
    {"sensor", "left_cpm", "Left tube count rate", "{{ value_json.left }}", "CPM", "measurement",
     nullptr, nullptr},
    {"sensor", "right_cpm", "Right tube count rate", "{{ value_json.right }}", "CPM", "measurement",
     nullptr, nullptr},
    {"sensor", "coincidences", "Coincidences", "{{ value_json.coincidences_total }}", "counts",
     "total_increasing", nullptr, nullptr},
    {"sensor", "net_per_hour", "Net coincidence rate", "{{ value_json.net_per_hour }}", "1/h",
     "measurement", nullptr,
     "{{ {'low_95': value_json.net_per_hour_low, 'high_95': value_json.net_per_hour_high} | "
     "tojson }}"},
};

// For id "lab" and key "cpm": homeassistant/sensor/vextrion_lab/cpm/config. A retained message is
// cleared only on its exact topic, so announcing and clearing both build the name here.
std::string ConfigTopic(const std::string& component, const std::string& node,
                        const std::string& key) {
    return "homeassistant/" + component + "/" + node + "/" + key + "/config";
}

// A gamma probe's own sensors (the spectrum's count rate), on a node of their own.
constexpr SensorSpec kSpectrumSensors[] = {
    {"sensor", "cps", "Gamma count rate", "{{ value_json.cps }}", "cps", "measurement", nullptr,
     "{{ {'low_95': value_json.cps_low, 'high_95': value_json.cps_high, 'live_s': "
     "value_json.live_s} | tojson }}"},
    {"sensor", "rejected_share", "Rejected pulses", "{{ value_json.rejected_share }}", "%",
     "measurement", nullptr, nullptr},
    {"sensor", "spectrum_counts", "Spectrum counts", "{{ value_json.counts_total }}", "counts",
     "total_increasing", nullptr, nullptr},
};

// Makes one config per row, in table order. All rows carry the same device block, whose identifier
// lets Home Assistant group the entities under one device.
std::vector<MqttMessage> ConfigsOf(std::span<const SensorSpec> sensors, const std::string& id,
                                   const std::string& deviceName, const std::string& version) {
    const FleetTopics topics = TopicsFor(id);
    const std::string node = "vextrion_" + id;
    // The explicit json::array keeps the identifiers a list even with a single element.
    const json device = {{"identifiers", json::array({node})},
                         {"name", "Vextrion " + id},
                         {"model", deviceName.empty() ? std::string("Vextrion") : deviceName},
                         {"manufacturer", "Vextrion"},
                         {"sw_version", version}};
    std::vector<MqttMessage> configs;
    for (const SensorSpec& s : sensors) {
        // For id "lab" and key "usv_h" this is vextrion_lab_usv_h.
        const std::string entity = node + "_" + s.key;
        // Every entity listens to the same state topic and extracts its own value. With
        // expire_after, an entity becomes unavailable when states stop arriving, even while the
        // availability topic still says online.
        json config = {{"name", s.name},
                       {"unique_id", entity},
                       {"default_entity_id", std::string(s.component) + "." + entity},
                       {"state_topic", topics.state},
                       {"value_template", s.valueTemplate},
                       {"expire_after", kStateExpirySeconds},
                       {"availability_topic", topics.availability},
                       {"payload_available", kOnline},
                       {"payload_not_available", kOffline},
                       {"qos", 1},
                       {"device", device}};
        // A null pointer must not reach the json string conversion, so fields that do not apply
        // are left out of the config.
        if (s.unit) config["unit_of_measurement"] = s.unit;
        if (s.stateClass) config["state_class"] = s.stateClass;
        if (s.deviceClass) config["device_class"] = s.deviceClass;
        // Attributes come from the same state message as the value; the template renders them as a
        // JSON object.
        if (s.attributesTemplate) {
            config["json_attributes_topic"] = topics.state;
            config["json_attributes_template"] = s.attributesTemplate;
        }
        // The std::string makes this a comparison of text, not of pointers. The two payloads must
        // equal what the binary sensors' templates render.
        if (std::string(s.component) == "binary_sensor") {
            config["payload_on"] = "ON";
            config["payload_off"] = "OFF";
        }
        configs.push_back({ConfigTopic(s.component, node, s.key), Dump(config), true});
    }
    return configs;
}

}  // namespace

std::vector<MqttMessage> DiscoveryConfigs(const std::string& id, const std::string& deviceName,
                                          const std::string& version, bool twoTubes) {
    // The span needs contiguous rows, so the two tables are joined in a vector that outlives the
    // call.
    std::vector<SensorSpec> sensors(std::begin(kSensors), std::end(kSensors));
    if (twoTubes) sensors.insert(sensors.end(), std::begin(kTubeSensors), std::end(kTubeSensors));
    return ConfigsOf(sensors, id, deviceName, version);
}

std::vector<MqttMessage> SpectrumDiscoveryConfigs(const std::string& id,
                                                  const std::string& deviceName,
                                                  const std::string& version) {
    return ConfigsOf(kSpectrumSensors, id, deviceName, version);
}

// Gives 12 topics for one tube (10 configs, state, availability) and 16 with two. The events topic
// is not among them. Pass the same twoTubes as for DiscoveryConfigs, or the tube configs are
// missed.
std::vector<std::string> RetainedTopics(const std::string& id, bool twoTubes) {
    const std::string node = "vextrion_" + id;
    std::vector<std::string> topics;
    // Every key ever announced: a counter of an earlier version is cleared as well.
    for (const SensorSpec& s : kSensors) topics.push_back(ConfigTopic(s.component, node, s.key));
    const FleetTopics fleet = TopicsFor(id);
    topics.push_back(fleet.state);
    topics.push_back(fleet.availability);
    if (twoTubes)
        for (const SensorSpec& s : kTubeSensors)
            topics.push_back(ConfigTopic(s.component, node, s.key));
    return topics;
}

// The counterpart for SpectrumDiscoveryConfigs: three configs, then state and availability.
std::vector<std::string> SpectrumRetainedTopics(const std::string& id) {
    const std::string node = "vextrion_" + id;
    std::vector<std::string> topics;
    for (const SensorSpec& s : kSpectrumSensors)
        topics.push_back(ConfigTopic(s.component, node, s.key));
    const FleetTopics fleet = TopicsFor(id);
    topics.push_back(fleet.state);
    topics.push_back(fleet.availability);
    return topics;
}

// The keys here are those the kSpectrumSensors templates read. The total feeds a total_increasing
// sensor, while counts stands beside it as a separate field.
std::string SpectrumStatePayload(const SpectrumState& s) {
    const json state = {{"time", s.time},
                        {"minute", s.minute},
                        {"counts", s.counts},
                        {"real_s", Number(s.realSeconds)},
                        {"live_s", Number(s.liveSeconds)},
                        {"cps", Number(s.cps)},
                        {"cps_low", Number(s.cpsLow)},
                        {"cps_high", Number(s.cpsHigh)},
                        {"rejected", s.rejected},
                        {"rejected_share", Number(s.rejectedShare)},
                        {"counts_total", s.countsTotal}};
    return Dump(state);
}

std::string StatePayload(const MinuteState& s) {
    // The top-level "alarm" and the nested "alarms.alarm" come from different fields, alarm and
    // alarmLevel; the binary sensor reads the nested one.
    json state = {
        {"time", s.time},
        {"minute", s.minute},
        {"counts", s.counts},
        {"cpm", Number(s.cpm)},
        {"cpm_low", Number(s.cpmLow)},
        {"cpm_high", Number(s.cpmHigh)},
        {"cpm_dead_time_corrected", Maybe(s.cpmDeadTimeCorrected)},
        {"usv_h", Number(s.usvH)},
        {"usv_h_low", Number(s.usvHLow)},
        {"usv_h_high", Number(s.usvHHigh)},
        {"cpm_5m", Number(s.cpm5m)},
        {"usv_h_5m", Number(s.usvH5m)},
        {"run_cpm", Maybe(s.runCpm)},
        {"run_usv_h", Maybe(s.runUsvH)},
        {"run_seconds", Maybe(s.runSeconds)},
        {"counts_total", s.countsTotal},
        {"dose_total_usv", Number(s.doseTotalUsv)},
        {"alarm", s.alarm},
        {"alarms", {{"warning", s.warning}, {"alarm", s.alarmLevel}, {"fault", s.fault}}}};
    // Without uploads the key is absent altogether, not an empty object.
    if (!s.uploads.empty()) {
        json uploads = json::object();
        for (const UploadBacklog& u : s.uploads) {
            // Stays null unless there is a positive time and both conversions succeed. A value of
            // 86400 gives "1970-01-02T00:00:00Z".
            json last = nullptr;
            const std::time_t t = static_cast<std::time_t>(u.lastDeliveredUtc);
            std::tm utc{};
            char text[32];
            // The order matters: gmtime_r fills utc before strftime reads it. It writes to the
            // caller's buffer, so payloads made on different threads do not disturb each other.
            if (u.lastDeliveredUtc > 0 && ::gmtime_r(&t, &utc) &&
                std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc))
                last = text;
            // Entries are keyed by service, so a repeated name would overwrite the earlier entry.
            uploads[u.service] = {{"pending", u.pending},
                                  {"dropped", u.dropped},
                                  {"last_delivery", last},
                                  {"stopped", u.stopped}};
        }
        state["uploads"] = uploads;
    }
    // The tube fields sit at the top level, where the kTubeSensors templates look for them, and
    // exist only when the state carries tubes.
    if (const auto& t = s.tubes) {
        state["left"] = t->left;
        state["right"] = t->right;
        state["coincidences"] = t->coincidences;
        state["delayed"] = t->delayed;
        state["net_per_hour"] = Number(t->netPerHour);
        state["net_per_hour_low"] = Number(t->netPerHourLow);
        state["net_per_hour_high"] = Number(t->netPerHourHigh);
        state["coincidences_total"] = t->coincidencesTotal;
    }
    return Dump(state);
}

}  // namespace vx
