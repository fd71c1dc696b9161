// The two tubes' figures on the broker and the metrics page (--coincidence): beside the
// meter's own, which stay as they are without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "fleet/metrics_text.h"
#include "fleet/mqtt_payloads.h"

namespace vx {
namespace {

using nlohmann::json;

// Takes the number of sensors without the second tube as a baseline, so the meter's own list can
// grow without a change here.
TEST(TwoTubeDiscovery, FourMoreSensorsOnTheSameStateAndForgottenWithTheRest) {
    const size_t one = DiscoveryConfigs("lab", "USB", "1.05").size();
    const auto configs = DiscoveryConfigs("lab", "USB", "1.05", true);
    // Fatal, because the loop reads configs[one] to configs[one + 3].
    ASSERT_EQ(configs.size(), one + 4);
    struct Expected {
        const char* key;
        const char* field;
        const char* stateClass;
    };
    // The key goes into the topic and unique_id, the field into the template: left_cpm reads
    // "left" from the state. The running total is total_increasing, the other three are
    // measurements that may fall.
    const Expected kTubes[] = {{"left_cpm", "left", "measurement"},
                               {"right_cpm", "right", "measurement"},
                               {"coincidences", "coincidences_total", "total_increasing"},
                               {"net_per_hour", "net_per_hour", "measurement"}};
    for (size_t i = 0; i < 4; ++i) {
        // The tube sensors must come after the meter's, in the table's order.
        const MqttMessage& m = configs[one + i];
        EXPECT_EQ(m.topic,
                  std::string("homeassistant/sensor/vextrion_lab/") + kTubes[i].key + "/config");
        EXPECT_TRUE(m.retain);
        const json c = json::parse(m.payload);
        EXPECT_EQ(c["state_topic"], "vextrion/lab/state");
        EXPECT_EQ(c["value_template"], std::string("{{ value_json.") + kTubes[i].field + " }}");
        EXPECT_EQ(c["state_class"], kTubes[i].stateClass);
        EXPECT_EQ(c["unique_id"], std::string("vextrion_lab_") + kTubes[i].key);
        // Asked for with the same flag as the configs, so that what is published for two tubes can
        // also be cleared for two.
        const std::vector<std::string> retained = RetainedTopics("lab", true);
        EXPECT_NE(std::find(retained.begin(), retained.end(), m.topic), retained.end());
    }
}

TEST(TwoTubeState, CarriesEverySensorsField) {
    MinuteState s;
    s.minute = 2;
    // Filled by position: left, right, coincidences, delayed, the net rate with its low and high
    // bounds, then the running total. The rate has six decimals to show the rounding to four,
    // 412.123456 to 412.1235.
    s.tubes = TubesState{610, 480, 9, 2, 412.123456, 150.5, 700.25, 31};
    const json j = json::parse(StatePayload(s));
    EXPECT_EQ(j["left"], 610);
    EXPECT_EQ(j["right"], 480);
    EXPECT_EQ(j["coincidences"], 9);
    EXPECT_EQ(j["delayed"], 2);
    EXPECT_EQ(j["net_per_hour"], 412.1235);
    EXPECT_EQ(j["net_per_hour_low"], 150.5);
    EXPECT_EQ(j["net_per_hour_high"], 700.25);
    EXPECT_EQ(j["coincidences_total"], 31);
    // Without tubes the payload must lose exactly the eight fields checked above, rather than send
    // them as zero or null. Comparing sizes also catches a ninth field that is added without a
    // check here.
    s.tubes.reset();
    EXPECT_EQ(json::parse(StatePayload(s)).size() + 8, j.size());
}

TEST(TwoTubeMetrics, CountersOnlyWhenTwoTubesAreCounted) {
    MetricsSnapshot s;
    // The same snapshot is formatted before and after the tube counters are set, so a difference
    // between the two pages comes from them alone.
    const std::string one = FormatMetrics(s, "USB", "1.05");
    EXPECT_EQ(one.find("vextrion_tube_pulses_total"), std::string::npos);
    // A bare word, so it matches both the plain and the delayed coincidence families.
    EXPECT_EQ(one.find("coincidences"), std::string::npos);
    // Filled by position: left pulses, right pulses, coincidences, delayed coincidences. Four
    // different values make a swap visible.
    s.tubes = TubeCounters{1000, 800, 42, 3};
    const std::string two = FormatMetrics(s, "USB", "1.05");
    for (const char* line : {"# TYPE vextrion_tube_pulses_total counter\n",
                             "vextrion_tube_pulses_total{device=\"USB\",tube=\"left\"} 1000\n",
                             "vextrion_tube_pulses_total{device=\"USB\",tube=\"right\"} 800\n",
                             "# TYPE vextrion_coincidences_total counter\n",
                             "vextrion_coincidences_total{device=\"USB\"} 42\n",
                             "vextrion_delayed_coincidences_total{device=\"USB\"} 3\n"})
        EXPECT_NE(two.find(line), std::string::npos) << line << two;
    // The page a one-tube scrape gets is the start and end of this one, unchanged.
    EXPECT_EQ(two.substr(0, one.find("# HELP vextrion_build_info")),
              one.substr(0, one.find("# HELP vextrion_build_info")));
}

}  // namespace
}  // namespace vx
