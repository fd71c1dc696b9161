// Home Assistant discovery configs and the per-minute state, parsed back as JSON.
#include "fleet/mqtt_payloads.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vx {
namespace {

using nlohmann::json;

TEST(Discovery, FourRetainedConfigsOnTheirTopics) {
    const auto configs = DiscoveryConfigs("lab_1", "USB Audio", "1.05");
    ASSERT_EQ(configs.size(), 4u);
    EXPECT_EQ(configs[0].topic, "homeassistant/sensor/vextrion_lab_1/cpm/config");
    EXPECT_EQ(configs[1].topic, "homeassistant/sensor/vextrion_lab_1/usv_h/config");
    EXPECT_EQ(configs[2].topic, "homeassistant/sensor/vextrion_lab_1/counts/config");
    EXPECT_EQ(configs[3].topic, "homeassistant/binary_sensor/vextrion_lab_1/alarm/config");
    for (const MqttMessage& m : configs) {
        EXPECT_TRUE(m.retain) << m.topic;
        const json c = json::parse(m.payload);
        EXPECT_EQ(c["state_topic"], "vextrion/lab_1/state") << m.topic;
        EXPECT_EQ(c["availability_topic"], "vextrion/lab_1/availability") << m.topic;
        EXPECT_TRUE(c.contains("value_template")) << m.topic;
        EXPECT_EQ(c["device"]["identifiers"], json::array({"vextrion_lab_1"})) << m.topic;
        EXPECT_EQ(c["device"]["sw_version"], "1.05");
    }
    const json cpm = json::parse(configs[0].payload);
    EXPECT_EQ(cpm["unique_id"], "vextrion_lab_1_cpm");
    EXPECT_EQ(cpm["unit_of_measurement"], "CPM");
    EXPECT_EQ(cpm["value_template"], "{{ value_json.cpm }}");
    const json dose = json::parse(configs[1].payload);
    EXPECT_EQ(dose["unit_of_measurement"], "\u00B5Sv/h");
    EXPECT_FALSE(dose.contains("device_class")) << "Home Assistant has no radiation class";
    const json counts = json::parse(configs[2].payload);
    EXPECT_EQ(counts["state_class"], "total_increasing");
    EXPECT_EQ(counts["value_template"], "{{ value_json.counts_total }}");
    const json alarm = json::parse(configs[3].payload);
    EXPECT_EQ(alarm["device_class"], "safety");
    EXPECT_EQ(alarm["payload_on"], "ON");
    EXPECT_FALSE(alarm.contains("unit_of_measurement"));
}

// Device names come from the sound system: quotes, control bytes, bytes that are not UTF-8.
TEST(Discovery, AnyDeviceNameGivesValidJson) {
    const std::string hostile = "Mic \"1\"\\\n\t\x01 \xFF\xFE end";
    for (const MqttMessage& m : DiscoveryConfigs("x", hostile, "1.05")) {
        const json c = json::parse(m.payload);  // throws on anything invalid
        const std::string model = c["device"]["model"];
        EXPECT_EQ(model.substr(0, 8), "Mic \"1\"\\");
        EXPECT_NE(model.find("\xEF\xBF\xBD"), std::string::npos);
    }
}

TEST(State, HasEveryFieldWithFourDecimals) {
    MinuteState s;
    s.time = "2026-01-02T03:05:05+09:00";
    s.minute = 3;
    s.counts = 121;
    s.cpm = 121;
    s.cpmLow = 100.41234567;
    s.cpmHigh = 144.6;
    s.usvH = 121.0 / 150.0;
    s.countsTotal = 363;
    s.alarm = true;
    const json j = json::parse(StatePayload(s));
    EXPECT_EQ(j["time"], "2026-01-02T03:05:05+09:00");
    EXPECT_EQ(j["minute"], 3);
    EXPECT_EQ(j["counts"], 121);
    EXPECT_EQ(j["cpm"], 121.0);
    EXPECT_EQ(j["cpm_low"], 100.4123);
    EXPECT_EQ(j["cpm_high"], 144.6);
    EXPECT_EQ(j["usv_h"], 0.8067);
    EXPECT_EQ(j["counts_total"], 363);
    EXPECT_EQ(j["alarm"], true);
    EXPECT_EQ(j.size(), 9u);
}

TEST(Topics, FollowTheId) {
    const FleetTopics t = TopicsFor("pc_usb");
    EXPECT_EQ(t.state, "vextrion/pc_usb/state");
    EXPECT_EQ(t.events, "vextrion/pc_usb/events");
    EXPECT_EQ(t.availability, "vextrion/pc_usb/availability");
}

}  // namespace
}  // namespace vx
