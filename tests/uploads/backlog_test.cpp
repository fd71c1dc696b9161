// The upload services' backlog as the metrics page and the broker's state show it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fleet/metrics_text.h"
#include "fleet/mqtt_payloads.h"

namespace vx {
namespace {

// One service that delivers and one that has stopped: the first has 12 entries waiting and a
// delivery time, the second 3 waiting, 2 dropped and a delivery time of 0.
const std::vector<UploadBacklog> kBacklog = {
    {"influxdb", 12, 0, 1705312860, false},
    {"radmon", 3, 2, 0, true},
};

TEST(UploadBacklog, TheMetricsPageHasEachServicesOutbox) {
    // The quotes in the device name must come out escaped, or they would end the label value
    // early.
    const std::string text = FormatUploadMetrics(kBacklog, "USB \"Audio\"");
    for (const char* line : {
             "vextrion_upload_pending{device=\"USB \\\"Audio\\\"\",service=\"influxdb\"} 12\n",
             "vextrion_upload_pending{device=\"USB \\\"Audio\\\"\",service=\"radmon\"} 3\n",
             "vextrion_upload_dropped_total{device=\"USB \\\"Audio\\\"\",service=\"radmon\"} 2\n",
             "vextrion_upload_last_delivery_timestamp_seconds{device=\"USB \\\"Audio\\\"\","
             "service=\"influxdb\"} 1705312860\n",
             "vextrion_upload_stopped{device=\"USB \\\"Audio\\\"\",service=\"radmon\"} 1\n",
             "# TYPE vextrion_upload_dropped_total counter\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // No services must give no text at all, not even TYPE lines.
    EXPECT_EQ(FormatUploadMetrics({}, "d"), "");
    // Prometheus's own checker takes the page with the uploads after the rest.
    const std::string path = testing::TempDir() + "vx_upload_metrics.txt";
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // promtool reads it.
    std::ofstream(path) << FormatMetrics({}, "d", "1.05") << FormatUploadMetrics(kBacklog, "d");
    // The checker's output is thrown away and the exit status decides, so a machine without
    // promtool on its path fails here too.
    EXPECT_EQ(std::system(("promtool check metrics < '" + path + "' > /dev/null 2>&1").c_str()), 0);
    std::remove(path.c_str());
}

TEST(UploadBacklog, TheStateCarriesItOnlyWithUploads) {
    MinuteState s;
    s.time = "2024-01-15T10:01:00+00:00";
    s.minute = 1;
    s.counts = 121;
    // Without uploads the key itself must be missing, not present and empty.
    EXPECT_EQ(nlohmann::json::parse(StatePayload(s)).count("uploads"), 0u);
    s.uploads = kBacklog;
    const nlohmann::json j = nlohmann::json::parse(StatePayload(s));
    EXPECT_EQ(j["uploads"]["influxdb"]["pending"], 12);
    // This is 1705312860 from kBacklog written as UTC text.
    EXPECT_EQ(j["uploads"]["influxdb"]["last_delivery"], "2024-01-15T10:01:00Z");
    EXPECT_EQ(j["uploads"]["influxdb"]["stopped"], false);
    // A delivery time of 0 must become null rather than a date in 1970.
    EXPECT_TRUE(j["uploads"]["radmon"]["last_delivery"].is_null());
    EXPECT_EQ(j["uploads"]["radmon"]["dropped"], 2);
    EXPECT_EQ(j["uploads"]["radmon"]["stopped"], true);
    EXPECT_EQ(j["counts"], 121);
}

}  // namespace
}  // namespace vx
