// Home Assistant discovery configs and the per-minute state, parsed back as JSON.
#include "fleet/mqtt_payloads.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vx {
namespace {

using nlohmann::json;

// An empty unit, stateClass or deviceClass stands for a key that the config leaves out. The test
// reads those keys with "" as the default, so one comparison covers both the present and the
// absent case.
struct EntityCase {
    const char* topic;
    const char* defaultEntityId;
    const char* valueTemplate;
    const char* unit;         // "" for none
    const char* stateClass;   // "" for none
    const char* deviceClass;  // "" for none
    bool attributes;
};

// The table and the result of DiscoveryConfigs are compared index by index, so the order of the
// rows is part of what is tested. A new entity needs its row at the same position as its config.
TEST(Discovery, OneRetainedConfigPerEntity) {
    const EntityCase kEntities[] = {
        {"homeassistant/sensor/vextrion_lab_1/cpm/config", "sensor.vextrion_lab_1_cpm",
         "{{ value_json.cpm }}", "CPM", "measurement", "", true},
        {"homeassistant/sensor/vextrion_lab_1/usv_h/config", "sensor.vextrion_lab_1_usv_h",
         "{{ value_json.usv_h }}", "\u00B5Sv/h", "measurement", "", true},
        {"homeassistant/sensor/vextrion_lab_1/usv_h_5m/config", "sensor.vextrion_lab_1_usv_h_5m",
         "{{ value_json.usv_h_5m }}", "\u00B5Sv/h", "measurement", "", true},
        {"homeassistant/sensor/vextrion_lab_1/cpm_dead_time_corrected/config",
         "sensor.vextrion_lab_1_cpm_dead_time_corrected",
         "{{ value_json.cpm_dead_time_corrected }}", "CPM", "measurement", "", false},
        {"homeassistant/sensor/vextrion_lab_1/run_usv_h/config", "sensor.vextrion_lab_1_run_usv_h",
         "{{ value_json.run_usv_h }}", "\u00B5Sv/h", "measurement", "", true},
        {"homeassistant/sensor/vextrion_lab_1/counts/config", "sensor.vextrion_lab_1_counts",
         "{{ value_json.counts_total }}", "counts", "total_increasing", "", false},
        {"homeassistant/sensor/vextrion_lab_1/dose_total/config",
         "sensor.vextrion_lab_1_dose_total", "{{ value_json.dose_total_usv }}", "\u00B5Sv",
         "total_increasing", "", false},
        {"homeassistant/binary_sensor/vextrion_lab_1/warning/config",
         "binary_sensor.vextrion_lab_1_warning",
         "{{ 'ON' if value_json.alarms.warning else 'OFF' }}", "", "", "safety", false},
        {"homeassistant/binary_sensor/vextrion_lab_1/alarm/config",
         "binary_sensor.vextrion_lab_1_alarm", "{{ 'ON' if value_json.alarms.alarm else 'OFF' }}",
         "", "", "safety", false},
        {"homeassistant/binary_sensor/vextrion_lab_1/fault/config",
         "binary_sensor.vextrion_lab_1_fault", "{{ 'ON' if value_json.alarms.fault else 'OFF' }}",
         "", "", "problem", false},
    };
    const auto configs = DiscoveryConfigs("lab_1", "USB Audio", "1.05");
    // This has to stop the test, as the loop below runs over configs and uses the same index for
    // kEntities: one config too many would read past the table.
    ASSERT_EQ(configs.size(), std::size(kEntities));
    const std::vector<std::string> retained = RetainedTopics("lab_1");
    for (size_t i = 0; i < configs.size(); ++i) {
        const EntityCase& e = kEntities[i];
        const MqttMessage& m = configs[i];
        EXPECT_EQ(m.topic, e.topic);
        EXPECT_TRUE(m.retain) << m.topic;
        EXPECT_EQ(retained[i], m.topic) << "--mqtt-forget clears every config";
        const json c = json::parse(m.payload);
        EXPECT_EQ(c["default_entity_id"], e.defaultEntityId);
        EXPECT_FALSE(c.contains("object_id")) << "replaced by default_entity_id";
        // The unique id is the entity id without its domain. In "sensor.vextrion_lab_1_cpm" the
        // dot is at index 6, so the text from index 7 on is expected: "vextrion_lab_1_cpm".
        EXPECT_EQ(
            c["unique_id"],
            std::string(e.defaultEntityId).substr(std::string(e.defaultEntityId).find('.') + 1));
        EXPECT_EQ(c["value_template"], e.valueTemplate) << m.topic;
        EXPECT_EQ(c["state_topic"], "vextrion/lab_1/state") << m.topic;
        EXPECT_EQ(c["expire_after"], kStateExpirySeconds) << m.topic;
        EXPECT_EQ(c["availability_topic"], "vextrion/lab_1/availability") << m.topic;
        // A missing key gives "" here, which matches the empty fields of the table. The warning
        // sensor, for example, must have neither a unit nor a state class.
        EXPECT_EQ(c.value("unit_of_measurement", ""), e.unit) << m.topic;
        EXPECT_EQ(c.value("state_class", ""), e.stateClass) << m.topic;
        EXPECT_EQ(c.value("device_class", ""), e.deviceClass) << m.topic;
        // Checked in both directions: an entity with the flag off must not carry the template. The
        // attributes topic is looked at only where the flag is on.
        EXPECT_EQ(c.contains("json_attributes_template"), e.attributes) << m.topic;
        if (e.attributes) {
            EXPECT_EQ(c["json_attributes_topic"], "vextrion/lab_1/state");
        }
        // Home Assistant groups entities by these identifiers, so the same value in each config
        // puts them all under one device.
        EXPECT_EQ(c["device"]["identifiers"], json::array({"vextrion_lab_1"})) << m.topic;
        EXPECT_EQ(c["device"]["sw_version"], "1.05");
        // The value templates of the binary sensors give 'ON' or 'OFF', and payload_on has to be
        // the same word as the first or the sensor would not switch on.
        if (std::string(e.topic).find("binary_sensor") != std::string::npos) {
            EXPECT_EQ(c["payload_on"], "ON");
        }
    }
    EXPECT_EQ(retained.size(), configs.size() + 2);
    EXPECT_EQ(retained[configs.size()], "vextrion/lab_1/state");
    EXPECT_EQ(retained[configs.size() + 1], "vextrion/lab_1/availability");
}

// Device names come from the sound system: quotes, control bytes, bytes that are not UTF-8.
TEST(Discovery, AnyDeviceNameGivesValidJson) {
    // The spaces after \x01 and \xFE also end the hex escapes; without the last one the "e" of
    // "end" would be read as a further hex digit. The bytes FF and FE occur nowhere in valid
    // UTF-8.
    const std::string hostile = "Mic \"1\"\\\n\t\x01 \xFF\xFE end";
    for (const MqttMessage& m : DiscoveryConfigs("x", hostile, "1.05")) {
        const json c = json::parse(m.payload);  // throws on anything invalid
        const std::string model = c["device"]["model"];
        // The first eight characters are M, i, c, a space, a quote, 1, a quote and the backslash,
        // so both characters that JSON must escape come back unchanged.
        EXPECT_EQ(model.substr(0, 8), "Mic \"1\"\\");
        // EF BF BD is U+FFFD, the replacement character, in UTF-8. The bad bytes must be replaced
        // visibly, not just removed; how many of these characters appear is left open.
        EXPECT_NE(model.find("\xEF\xBF\xBD"), std::string::npos);
    }
}

// The finer of the two roundings wins. 100.41234567 keeps four decimals and becomes 100.4123,
// where four significant digits would give 100.4; 0.04033333 keeps four significant digits and
// becomes 0.04033, where four decimals would give 0.0403.
TEST(State, HasEveryFieldWithFourDecimalsOrFourSignificantDigits) {
    MinuteState s;
    s.time = "2026-01-02T03:05:05+09:00";
    s.minute = 3;
    s.counts = 121;
    s.cpm = 121;
    s.cpmLow = 100.41234567;
    s.cpmHigh = 144.6;
    s.cpmDeadTimeCorrected = 121.13287;
    s.usvH = 121.0 / 150.0;
    s.usvHLow = 0.0253178 / 150;  // N = 1: 0.000168778
    s.usvHHigh = 0.9639;
    s.cpm5m = 118.6;
    s.usvH5m = 118.6 / 150.0;
    s.runCpm = 130.25;
    s.runUsvH = 130.25 / 150.0;
    s.runSeconds = 46.066;
    s.countsTotal = 363;
    s.doseTotalUsv = 0.04033333;
    s.fault = true;
    // This sets only the top-level "alarm" field. The "alarm" inside "alarms" stays false below,
    // and that inner one is what the discovery template of the alarm sensor reads.
    s.alarm = true;
    const json j = json::parse(StatePayload(s));
    EXPECT_EQ(j["time"], "2026-01-02T03:05:05+09:00");
    EXPECT_EQ(j["minute"], 3);
    EXPECT_EQ(j["counts"], 121);
    EXPECT_EQ(j["cpm"], 121.0);
    EXPECT_EQ(j["cpm_low"], 100.4123);
    EXPECT_EQ(j["cpm_high"], 144.6);
    EXPECT_EQ(j["cpm_dead_time_corrected"], 121.1329);
    EXPECT_EQ(j["usv_h"], 0.8067);
    EXPECT_EQ(j["usv_h_low"], 0.0001688);
    EXPECT_EQ(j["usv_h_high"], 0.9639);
    EXPECT_EQ(j["cpm_5m"], 118.6);
    EXPECT_EQ(j["usv_h_5m"], 0.7907);
    EXPECT_EQ(j["run_cpm"], 130.25);
    EXPECT_EQ(j["run_usv_h"], 0.8683);
    EXPECT_EQ(j["run_seconds"], 46.066);
    EXPECT_EQ(j["counts_total"], 363);
    EXPECT_EQ(j["dose_total_usv"], 0.04033);
    EXPECT_EQ(j["alarm"], true);
    EXPECT_EQ(j["alarms"], json({{"warning", false}, {"alarm", false}, {"fault", true}}));
    // Top-level keys only, so the "alarms" object counts as one. A field added to the payload
    // fails here until it is given its own check above.
    EXPECT_EQ(j.size(), 19u);
}

// A fresh MinuteState has no value for these four fields. They must arrive as null and not as 0,
// which a reader would take for a measured rate or time of zero.
TEST(State, NullWhereThereIsNoValueYet) {
    MinuteState s;
    const json j = json::parse(StatePayload(s));
    EXPECT_TRUE(j["cpm_dead_time_corrected"].is_null());
    EXPECT_TRUE(j["run_cpm"].is_null());
    EXPECT_TRUE(j["run_usv_h"].is_null());
    EXPECT_TRUE(j["run_seconds"].is_null());
}

TEST(Topics, FollowTheId) {
    const FleetTopics t = TopicsFor("pc_usb");
    EXPECT_EQ(t.state, "vextrion/pc_usb/state");
    EXPECT_EQ(t.events, "vextrion/pc_usb/events");
    EXPECT_EQ(t.availability, "vextrion/pc_usb/availability");
}

}  // namespace
}  // namespace vx
