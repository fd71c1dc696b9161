// The metrics page: its names and labels, served by a real libmicrohttpd server, and checked by
// Prometheus's own promtool.
#include "fleet/metrics_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "headless/temp_folder.h"
#include "servers.h"

namespace vx {
namespace {

using test::HttpGet;

// The two quotients have no short decimal form, so they test how numbers are written: 121 / 150
// must appear as 0.8066666666666666 and 6 / 11025 as 0.0005442176870748299. Only the first alarm
// flag is set, which shows on the page as level "warning".
MetricsSnapshot Sample() {
    MetricsSnapshot s;
    s.pulsesTotal = 12345;
    s.cpm1m = 121;
    s.cpm5m = 118.6;
    s.usvH = 121.0 / 150.0;
    s.deadTimeSeconds = 6.0 / 11025.0;
    s.captureOverruns = 2;
    s.logWriteFailures = 1;
    s.alarm = {true, false, false};
    return s;
}

// promtool's verdict on a page: its exit status and what it said.
std::pair<int, std::string> Promtool(const std::string& page) {
    test::TempFolder folder;
    const std::string in = folder / "page.txt";
    std::ofstream(in, std::ios::binary) << page;
    // The page is fed in as standard input, and 2>&1 joins the complaints to the output so that a
    // failing test can print them.
    const std::string command = "promtool check metrics < " + in + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string said;
    char buffer[512];
    while (p && std::fgets(buffer, sizeof buffer, p)) said += buffer;
    // pclose gives the wait status, which is 0 only for a clean exit. If promtool is not installed
    // the shell exits with an error, and a failed popen gives -1, so neither passes for an
    // accepted page.
    const int status = p ? ::pclose(p) : -1;
    return {status, said};
}

TEST(MetricsText, EveryMetricWithItsLabels) {
    const std::string page = FormatMetrics(Sample(), "USB Audio", "1.05");
    // Each expected text ends with its newline. Without it, a rate of 121 would also be found at
    // the start of 121.5.
    const char* kLines[] = {
        "# TYPE vextrion_pulses_total counter\n",
        "vextrion_pulses_total{device=\"USB Audio\"} 12345\n",
        "vextrion_count_rate_cpm{device=\"USB Audio\",window=\"1m\"} 121\n",
        "vextrion_count_rate_cpm{device=\"USB Audio\",window=\"5m\"} 118.6\n",
        "# TYPE vextrion_dose_rate_microsieverts_per_hour gauge\n",
        "vextrion_dose_rate_microsieverts_per_hour{device=\"USB Audio\"} 0.8066666666666666\n",
        "vextrion_dead_time_seconds{device=\"USB Audio\"} 0.0005442176870748299\n",
        "# TYPE vextrion_capture_overruns_total counter\n",
        "vextrion_capture_overruns_total{device=\"USB Audio\"} 2\n",
        "vextrion_log_write_failures_total{device=\"USB Audio\"} 1\n",
        "vextrion_alarm{device=\"USB Audio\",level=\"warning\"} 1\n",
        "vextrion_alarm{device=\"USB Audio\",level=\"alarm\"} 0\n",
        "vextrion_alarm{device=\"USB Audio\",level=\"fault\"} 0\n",
        "vextrion_build_info{device=\"USB Audio\",version=\"1.05\"} 1\n",
    };
    for (const char* line : kLines) EXPECT_NE(page.find(line), std::string::npos) << line << page;
    // The shortest text that reads back as the same number, never a 17-digit one.
    EXPECT_EQ(page.find("99999"), std::string::npos) << page;
}

TEST(MetricsText, LabelValuesAreEscaped) {
    // The quote, the backslash and the newline each gain a backslash. A raw quote would end the
    // label early, and a raw newline would break the sample in two.
    EXPECT_EQ(EscapeLabelValue("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
    // A lone 0xFF byte is not valid UTF-8, so it is replaced by U+FFFD, the three bytes EF BF BD.
    // The x after it is kept.
    EXPECT_EQ(EscapeLabelValue("\xFF"
                               "x"),
              "\xEF\xBF\xBDx");
    EXPECT_EQ(EscapeLabelValue("\xE3\x83\x9E"), "\xE3\x83\x9E");  // UTF-8 stays
}

class MetricsServerTest : public testing::Test {
  protected:
    // The device name holds a quote, a backslash and a newline, so the escaping is also tested on
    // the page as it is served.
    MetricsServer server_{"Mic \"A\"\\1\n", "1.05"};
};

TEST_F(MetricsServerTest, ServesTheSnapshotAndPromtoolAcceptsIt) {
    std::string error;
    // Port 0 lets the system choose a free port, so tests running side by side do not collide. The
    // port really bound is read back with port().
    ASSERT_TRUE(server_.Start({"127.0.0.1", 0}, &error)) << error;
    ASSERT_GT(server_.port(), 0);
    server_.Update(Sample());
    const test::HttpReply reply = HttpGet(server_.port(), "/metrics");
    ASSERT_EQ(reply.status, 200) << reply.headers;
    EXPECT_NE(reply.headers.find("text/plain; version=0.0.4"), std::string::npos);
    // The served body can be compared with Text() because nothing updates the snapshot between the
    // request and this line.
    EXPECT_EQ(reply.body, server_.Text());
    EXPECT_NE(reply.body.find("vextrion_pulses_total{device=\"Mic \\\"A\\\"\\\\1\\n\"} 12345"),
              std::string::npos)
        << reply.body;
    const auto [status, said] = Promtool(reply.body);
    EXPECT_EQ(status, 0) << said << reply.body;
}

TEST_F(MetricsServerTest, OtherPathsAndMethodsAreRefused) {
    std::string error;
    ASSERT_TRUE(server_.Start({"127.0.0.1", 0}, &error)) << error;
    EXPECT_EQ(HttpGet(server_.port(), "/").status, 404);
    // The path has to match as a whole: starting with "/metrics" is not enough. The query in the
    // next request is not part of the path, so the page is served.
    EXPECT_EQ(HttpGet(server_.port(), "/metrics/../etc/passwd").status, 404);
    EXPECT_EQ(HttpGet(server_.port(), "/metrics?x=1").status, 200);
}

TEST(MetricsServerStart, SaysWhyItCannotBind) {
    MetricsServer first("a", "1"), second("b", "1");
    std::string error;
    ASSERT_TRUE(first.Start({"127.0.0.1", 0}, &error)) << error;
    // The first server still holds its port here, so a second bind to the same address must fail
    // with the system's reason.
    EXPECT_FALSE(second.Start({"127.0.0.1", first.port()}, &error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    MetricsServer third("c", "1");
    // Names under .invalid are reserved and never resolve, so this fails in the lookup, before any
    // bind.
    EXPECT_FALSE(third.Start({"no-such-host.invalid", 9100}, &error));
    EXPECT_NE(error.find("unknown host"), std::string::npos) << error;
    MetricsServer fourth("d", "1");
    EXPECT_FALSE(fourth.Start({"192.0.2.1", 9100}, &error));  // not an address of this machine
    EXPECT_NE(error.find("192.0.2.1"), std::string::npos) << error;
}

// The page's address is the one bound: numeric, with the port the system chose for port 0.
TEST(MetricsServerStart, TheUrlIsTheAddressAsBound) {
    struct Case {
        const char* host;
        // "localhost" may resolve to IPv4 or IPv6 depending on the machine, so either address is
        // accepted for it.
        std::vector<std::string> urls;  // before ":PORT/metrics"; any of them
    };
    const Case kCases[] = {
        {"127.0.0.1", {"http://127.0.0.1"}},
        {"localhost", {"http://127.0.0.1", "http://[::1]"}},
        {"0.0.0.0", {"http://0.0.0.0"}},
    };
    for (const Case& c : kCases) {
        MetricsServer server("a", "1");
        std::string error;
        ASSERT_TRUE(server.Start({c.host, 0}, &error)) << c.host << ": " << error;
        ASSERT_GT(server.port(), 0) << c.host;
        // The expected port comes from the server, since 0 was asked for. In an IPv6 address the
        // brackets keep the address's own colons apart from the one before the port.
        const std::string tail = ":" + std::to_string(server.port()) + "/metrics";
        bool matched = false;
        for (const std::string& url : c.urls) matched = matched || server.Url() == url + tail;
        EXPECT_TRUE(matched) << c.host << ": " << server.Url();
        EXPECT_EQ(HttpGet(server.port(), "/metrics").status, 200) << c.host;
    }
}

}  // namespace
}  // namespace vx
