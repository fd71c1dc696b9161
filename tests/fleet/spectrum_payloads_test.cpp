// A gamma probe's figures on the broker and the metrics page (--spectrum): a counter of its own,
// whose sensors and families never touch the meter's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fleet/metrics_text.h"
#include "fleet/mqtt_payloads.h"
#include "headless/temp_folder.h"

namespace vx {
namespace {

using nlohmann::json;

// Compares each discovery message with a table row by position, so the order in which
// SpectrumDiscoveryConfigs returns them is part of what is tested. A sensor added there needs a
// row here, in the same place.
TEST(SpectrumDiscovery, ItsOwnSensorsOnItsOwnStateAndForgottenWithIt) {
    const auto configs = SpectrumDiscoveryConfigs("lab_spectrum", "USB", "1.05");
    struct Expected {
        // The key names the sensor in its topic and unique_id, while the field is what its
        // template reads from the state payload. They differ for spectrum_counts, which reads
        // counts_total.
        const char* key;
        const char* field;
        const char* unit;
        const char* stateClass;
    };
    const Expected kSensors[] = {{"cps", "cps", "cps", "measurement"},
                                 {"rejected_share", "rejected_share", "%", "measurement"},
                                 {"spectrum_counts", "counts_total", "counts", "total_increasing"}};
    // Fatal, because the loop below uses the same index for both lists and would run past the
    // table if there were more configs than rows.
    ASSERT_EQ(configs.size(), std::size(kSensors));
    const std::vector<std::string> retained = SpectrumRetainedTopics("lab_spectrum");
    for (size_t i = 0; i < configs.size(); ++i) {
        const MqttMessage& m = configs[i];
        EXPECT_EQ(m.topic, std::string("homeassistant/sensor/vextrion_lab_spectrum/") +
                               kSensors[i].key + "/config");
        EXPECT_TRUE(m.retain);
        const json c = json::parse(m.payload);
        EXPECT_EQ(c["state_topic"], "vextrion/lab_spectrum/state");
        EXPECT_EQ(c["availability_topic"], "vextrion/lab_spectrum/availability");
        EXPECT_EQ(c["value_template"], std::string("{{ value_json.") + kSensors[i].field + " }}");
        EXPECT_EQ(c["unit_of_measurement"], kSensors[i].unit);
        EXPECT_EQ(c["state_class"], kSensors[i].stateClass);
        EXPECT_EQ(c["unique_id"], std::string("vextrion_lab_spectrum_") + kSensors[i].key);
        // A config published with the retain flag stays on the broker until it is cleared, so each
        // config topic must also be in the list of topics to forget.
        EXPECT_NE(std::find(retained.begin(), retained.end(), m.topic), retained.end());
    }
    EXPECT_NE(std::find(retained.begin(), retained.end(), "vextrion/lab_spectrum/state"),
              retained.end());
    // A tube's configs are not a probe's: forgetting one leaves the other.
    for (const std::string& t : RetainedTopics("lab_spectrum", true)) {
        // Topics other than configs are passed over: the check is about sensors, and both lists
        // are made for the same name.
        if (t.find("/config") == std::string::npos) continue;
        EXPECT_EQ(std::find(retained.begin(), retained.end(), t), retained.end()) << t;
    }
}

// Gives each field a value of its own, so that two fields swapped in the payload would show.
TEST(SpectrumState, CarriesEverySensorsField) {
    SpectrumState s;
    s.time = "2026-01-02T03:04:00+00:00";
    s.minute = 3;
    s.counts = 14749;
    s.realSeconds = 60;
    // Has more decimals than the payload keeps: 49.864512 is expected back as 49.8645, and the
    // rate 295.781812 as 295.7818. Exact comparison works because the parsed text and the literal
    // give the same double.
    s.liveSeconds = 49.864512;
    s.cps = 295.781812;
    s.cpsLow = 291.0273;
    s.cpsHigh = 300.5944;
    s.rejected = 2569;
    // A percentage of all pulses, in line with the figures above: 2569 / (14749 + 2569) = 0.14834,
    // so 14.834.
    s.rejectedShare = 14.834;
    s.countsTotal = 44313;
    const json j = json::parse(SpectrumStatePayload(s));
    EXPECT_EQ(j["time"], s.time);
    EXPECT_EQ(j["minute"], 3);
    EXPECT_EQ(j["counts"], 14749);
    EXPECT_EQ(j["real_s"], 60);
    EXPECT_EQ(j["live_s"], 49.8645);
    EXPECT_EQ(j["cps"], 295.7818);
    EXPECT_EQ(j["cps_low"], 291.0273);
    EXPECT_EQ(j["cps_high"], 300.5944);
    EXPECT_EQ(j["rejected"], 2569);
    EXPECT_EQ(j["rejected_share"], 14.834);
    EXPECT_EQ(j["counts_total"], 44313);
    // Every field a sensor reads is there.
    for (const MqttMessage& m : SpectrumDiscoveryConfigs("x", "USB", "1.05")) {
        const std::string t = json::parse(m.payload)["value_template"];
        // Cuts the field name out of the template. In "{{ value_json.cps }}" the name starts at 3
        // + 11 = 14 and " }}" is at 17, so the length is 17 - 14 = 3. The fixed 14 depends on the
        // template's exact spacing.
        const std::string field = t.substr(t.find("value_json.") + 11, t.find(" }}") - 14);
        EXPECT_TRUE(j.contains(field)) << field;
    }
}

TEST(SpectrumMetrics, TheProbesFamiliesInsteadOfTheMetersAndPromtoolTakesThem) {
    MetricsSnapshot s;
    // Not zero on purpose of the check below: the meter's family has to be absent even when its
    // counter holds something.
    s.pulsesTotal = 7;
    // Filled by position: the six pulse results in the order of the lines below, then real
    // seconds, live seconds, count rate and lost samples. Reordering the struct's members would
    // break these expectations.
    s.spectrum = SpectrumCounters{48524, 6689, 1317, 14, 300, 3, 197.0934, 163.789, 296.25, 12};
    const std::string page = FormatMetrics(s, "USB", "1.05");
    for (const char* line :
         {"# TYPE vextrion_spectrum_pulses_total counter\n",
          "vextrion_spectrum_pulses_total{device=\"USB\",result=\"accepted\"} 48524\n",
          "vextrion_spectrum_pulses_total{device=\"USB\",result=\"pile_up\"} 6689\n",
          "vextrion_spectrum_pulses_total{device=\"USB\",result=\"merged\"} 1317\n",
          "vextrion_spectrum_pulses_total{device=\"USB\",result=\"shape\"} 14\n",
          "vextrion_spectrum_pulses_total{device=\"USB\",result=\"clipped\"} 300\n",
          "vextrion_spectrum_pulses_total{device=\"USB\",result=\"out_of_range\"} 3\n",
          "vextrion_spectrum_real_seconds_total{device=\"USB\"} 197.0934\n",
          "vextrion_spectrum_live_seconds_total{device=\"USB\"} 163.789\n",
          "# TYPE vextrion_spectrum_count_rate_cps gauge\n",
          "vextrion_spectrum_count_rate_cps{device=\"USB\"} 296.25\n",
          "vextrion_spectrum_samples_lost_total{device=\"USB\"} 12\n",
          "vextrion_build_info{device=\"USB\",version=\"1.05\"} 1\n"})
        EXPECT_NE(page.find(line), std::string::npos) << line << page;
    // No meter runs: none of its families, whose zeros would read as a tube that counts nothing.
    EXPECT_EQ(page.find("vextrion_pulses_total"), std::string::npos) << page;
    // A prefix, so it covers any family whose name starts this way.
    EXPECT_EQ(page.find("vextrion_alarm"), std::string::npos) << page;
    test::TempFolder folder;
    // The temporary stream closes at the end of this statement, which puts the page on disk before
    // promtool reads it.
    std::ofstream(folder / "page.txt", std::ios::binary) << page;
    // Needs promtool on the PATH; without it the shell returns a non-zero status and the test
    // fails. The `/` binds tighter than `+`, so the path is joined before it is added to the
    // command.
    EXPECT_EQ(std::system(("promtool check metrics < " + folder / "page.txt").c_str()), 0) << page;
}

}  // namespace
}  // namespace vx
