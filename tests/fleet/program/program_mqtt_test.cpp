// The `vextrion` program with a real Mosquitto broker: discovery, the states against the log,
// a broker that goes away mid-run, the last will, TLS and passwords, and the startup refusals.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "../servers.h"
#include "../subscriber.h"
#include "headless/child_process.h"
#include "headless/click_recording.h"
#include "headless/run_support.h"
#include "headless/temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kStart = "2024-01-15 10:00:00";

std::vector<json> JsonOn(const Subscriber& s, const std::string& topic) {
    std::vector<json> out;
    for (const std::string& p : s.PayloadsOn(topic)) out.push_back(json::parse(p));
    return out;
}

// The first-seen order of the payloads: QoS 1 may deliver one twice around a reconnect.
std::vector<std::string> Distinct(const std::vector<std::string>& payloads) {
    std::vector<std::string> out;
    for (const std::string& p : payloads)
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    return out;
}

// "10:01:00 minute 1 120 cpm 0.8000 uSv/h" lines of the report: (minute, count, dose text).
struct ReportMinute {
    int minute;
    int count;
    std::string dose;
    std::string time;
};
std::vector<ReportMinute> ReportMinutes(const std::string& out) {
    std::vector<ReportMinute> minutes;
    for (const std::string& line : LinesOfKind(out, "minute")) {
        char time[16];
        int minute = 0, count = 0;
        char dose[32];
        if (std::sscanf(line.c_str(), "%15s minute %d %d cpm %31s", time, &minute, &count, dose) ==
            4)
            minutes.push_back({minute, count, dose, time});
    }
    return minutes;
}

// The minute counts in the log's 5-minute records and its partial block, in order.
std::vector<int> LogMinuteCounts(const std::string& dataFolder) {
    std::vector<int> counts;
    const std::vector<std::string> logs = LogFiles(dataFolder);
    if (logs.size() != 1) return counts;
    for (const std::string& record : LogRecords(ReadBytes(logs[0]))) {
        const size_t mark = record.find("==");
        if (mark == std::string::npos || record.find("average") != std::string::npos) continue;
        std::istringstream words(record.substr(mark + 2));
        std::string w;
        while (words >> w && w.find("Sv") == std::string::npos)
            if (w != "--") counts.push_back(std::stoi(w));
    }
    return counts;
}

class ProgramMqtt : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(broker_.Start()) << broker_.Log(); }
    TempFolder folder_;
    MosquittoBroker broker_{folder_.path()};
};

TEST_F(ProgramMqtt, AReplaysStatesAreTheLogsMinutes) {
    const std::string recording = folder_ / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(recording, 7 * kFramesPerMinute,
                                    ClicksPerMinute({120, 130, 125, 118, 122, 140, 100})));
    Subscriber all(broker_.port(), "#");
    ASSERT_TRUE(all.WaitSubscribed(kPatience));
    const std::string data = folder_ / "data";
    std::filesystem::create_directory(data);
    const ChildResult run = RunVextrion({"--headless", "--fast", "--input", recording, "--data-dir",
                                         data, "--start-time", kStart, "--mqtt", broker_.Url(),
                                         "--id", "Lab-1", "--mqtt-announce"});
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("MQTT: connected to " + broker_.Url() + " as vextrion_lab_1"),
              std::string::npos)
        << run.err;

    // The program has left when the broker has acknowledged its messages, not when the broker
    // has passed them on: "offline" is the last it sends, so everything is here once it is.
    const std::string state = "vextrion/lab_1/state";
    ASSERT_TRUE(all.WaitFor(
        [&](const std::vector<Received>& m) {
            return std::any_of(m.begin(), m.end(), [](const Received& r) {
                return r.topic == "vextrion/lab_1/availability" && r.payload == "offline";
            });
        },
        kPatience));
    const std::vector<ReportMinute> report = ReportMinutes(run.out);
    const std::vector<int> logCounts = LogMinuteCounts(data);
    const std::vector<json> states = JsonOn(all, state);
    ASSERT_EQ(report.size(), 7u) << run.out;
    ASSERT_EQ(states.size(), 7u);
    ASSERT_EQ(logCounts, (std::vector<int>{120, 130, 125, 118, 122, 140, 100}));
    int64_t total = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        const json& s = states[i];
        total += logCounts[i];
        EXPECT_EQ(s["minute"], report[i].minute);
        EXPECT_EQ(s["counts"], logCounts[i]);
        EXPECT_EQ(s["counts"], report[i].count);
        EXPECT_EQ(s["cpm"], static_cast<double>(logCounts[i]));
        char dose[32];
        std::snprintf(dose, sizeof dose, "%.4f", s["usv_h"].get<double>());
        EXPECT_EQ(dose, report[i].dose);
        EXPECT_EQ(s["time"], "2024-01-15T" + report[i].time + "+00:00");
        EXPECT_EQ(s["counts_total"], total);
        EXPECT_LT(s["cpm_low"].get<double>(), s["cpm"].get<double>());
        EXPECT_GT(s["cpm_high"].get<double>(), s["cpm"].get<double>());
        EXPECT_EQ(s["alarm"], false);
        EXPECT_EQ(s["alarms"], json({{"warning", false}, {"alarm", false}, {"fault", false}}));
        // A minute of 600 blocks at the factor 150: its count / 150 / 60 µSv.
        EXPECT_NEAR(s["dose_total_usv"].get<double>(), static_cast<double>(total) / 150.0 / 60.0,
                    1e-4);
        double mean = 0;
        const size_t first = i >= 4 ? i - 4 : 0;
        for (size_t k = first; k <= i; ++k) mean += logCounts[k] / 150.0 / double(i - first + 1);
        EXPECT_NEAR(s["usv_h_5m"].get<double>(), mean, 1e-4) << i;
        EXPECT_TRUE(s["cpm_dead_time_corrected"].get<double>() >= s["cpm"].get<double>());
    }
    // The last state stays with the broker for a Home Assistant that starts later.
    Subscriber later(broker_.port(), state);
    ASSERT_TRUE(later.WaitFor([](const auto& m) { return !m.empty(); }, kPatience));
    EXPECT_TRUE(later.Messages().front().retained);
    EXPECT_EQ(json::parse(later.Messages().front().payload)["minute"], 7);
    // Every event went out, in order, and the last word is "offline".
    std::vector<std::string> kinds;
    for (const json& e : JsonOn(all, "vextrion/lab_1/events")) kinds.push_back(e["event"]);
    EXPECT_EQ(kinds.front(), "start");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "minute"), 7);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "block5"), 1);
    EXPECT_EQ(kinds.back(), "stop");
    EXPECT_EQ(all.PayloadsOn("vextrion/lab_1/availability"),
              (std::vector<std::string>{"online", "offline"}));
    int configs = 0;
    for (const Received& r : all.Messages()) {
        if (r.topic.rfind("homeassistant/", 0) != 0) continue;
        ++configs;
        const json c = json::parse(r.payload);
        EXPECT_EQ(c["state_topic"], state);
        EXPECT_EQ(c["device"]["model"], "rec.wav");
    }
    EXPECT_EQ(configs, 10);
}

TEST_F(ProgramMqtt, ABrokerStoppedAndRestartedMidRunLosesNoMinute) {
    // Two hours: the replay is still running when the broker goes.
    const std::string recording = folder_ / "rec.wav";
    ASSERT_TRUE(
        WriteClickRecording(recording, 120 * kFramesPerMinute, ClickEveryBlocks(3, 7, 120 * 600)));
    auto states = std::make_unique<Subscriber>(broker_.port(), "vextrion/t/state", "watcher", true);
    ASSERT_TRUE(states->WaitSubscribed(kPatience));
    ChildProcess run({kVextrion, "--headless", "--fast", "--input", recording, "--data-dir",
                      folder_.path(), "--start-time", kStart, "--mqtt", broker_.Url(), "--id", "t"},
                     {"TZ=UTC"});
    ASSERT_TRUE(states->WaitFor([](const auto& m) { return m.size() >= 3; }, kPatience));
    // Held while the broker goes, so the broker is surely away while the replay goes on.
    run.Signal(SIGSTOP);
    broker_.Stop();
    run.Signal(SIGCONT);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(broker_.Start()) << broker_.Log();
    const ChildResult result = run.Wait(60s);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("MQTT: lost the broker"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("again; "), std::string::npos) << result.err;

    const std::vector<ReportMinute> report = ReportMinutes(result.out);
    ASSERT_EQ(report.size(), 120u);
    std::vector<std::string> got;
    for (int tries = 0; tries < 200; ++tries) {
        got = Distinct(states->PayloadsOn("vextrion/t/state"));
        if (got.size() >= 120) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(got.size(), 120u) << result.err;
    for (size_t i = 0; i < got.size(); ++i) {
        const json s = json::parse(got[i]);
        ASSERT_EQ(s["minute"], report[i].minute) << i;
        ASSERT_EQ(s["counts"], report[i].count) << i;
    }
}

TEST_F(ProgramMqtt, AKilledProgramLeavesItsLastWill) {
    const int simulator = SimulatorNumber();
    ASSERT_GE(simulator, 0);
    Subscriber availability(broker_.port(), "vextrion/live/availability");
    ASSERT_TRUE(availability.WaitSubscribed(kPatience));
    ChildProcess run({kVextrion, "--headless", "--data-dir", folder_.path(), "--mqtt",
                      broker_.Url(), "--id", "live", std::to_string(simulator)},
                     {"TZ=UTC", "VX_SIM_CPM=600"});
    ASSERT_TRUE(availability.WaitFor(
        [](const auto& m) { return !m.empty() && m.back().payload == "online"; }, kPatience));
    run.Signal(SIGKILL);
    run.Wait(10s);
    ASSERT_TRUE(availability.WaitFor(
        [](const auto& m) { return !m.empty() && m.back().payload == "offline"; }, kPatience));
    // Retained: whoever looks later sees it too.
    Subscriber later(broker_.port(), "vextrion/live/availability");
    ASSERT_TRUE(later.WaitFor([](const auto& m) { return !m.empty(); }, kPatience));
    EXPECT_EQ(later.Messages().front().payload, "offline");
    EXPECT_TRUE(later.Messages().front().retained);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // "@BUSY" stands for a port in use, "@FILE" for a file here
    int exitCode;
    const char* errorPart;
};

TEST_F(ProgramMqtt, UnusableAddressesEndTheRunAtStartup) {
    const std::string recording = folder_ / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(recording, kFramesPerMinute, ClicksPerMinute({10})));
    const int busy = broker_.port();  // the broker listens there
    const std::vector<RefusalCase> kCases = {
        {"unknown_host", {"--mqtt", "mqtt://no-such-host.invalid"}, 1, "unknown host"},
        {"not_mqtt", {"--mqtt", "http://broker"}, 2, "is not an mqtt:// or mqtts://"},
        {"password_in_url", {"--mqtt", "mqtt://u:hunter2@broker"}, 2, "--mqtt-password-file"},
        {"metrics_in_use", {"--metrics", "127.0.0.1:@BUSY"}, 1, "the port is in use"},
        {"metrics_not_host_port", {"--metrics", "9100"}, 2, "is not HOST:PORT"},
        {"metrics_no_port", {"--metrics", "127.0.0.1:"}, 2, "--metrics"},
        {"id_too_long", {"--mqtt", "@URL", "--id", std::string(65536, 'a')}, 2, "at most 128"},
        {"forget_without_id", {"--mqtt", "@URL", "--mqtt-forget"}, 2, "--mqtt-forget needs --id"},
        {"announce_without_broker", {"--mqtt-announce"}, 2, "--mqtt-announce needs --mqtt"},
        {"metrics_foreign_address", {"--metrics", "192.0.2.7:9100"}, 1, "192.0.2.7"},
        {"no_password_file",
         {"--mqtt", "@URL", "--mqtt-user", "u", "--mqtt-password-file", "/no/such/file"},
         1,
         "password file \"/no/such/file\""},
        {"credentials_outside_a_service",
         {"--mqtt", "@URL", "--mqtt-user", "u", "--mqtt-password-file",
          "$CREDENTIALS_DIRECTORY/mqtt-password"},
         1,
         "CREDENTIALS_DIRECTORY is not set"},
        {"bad_level", {"--warn-usv-h", "lots"}, 2, "--warn-usv-h needs uSv/h"},
        {"user_without_broker", {"--mqtt-user", "u"}, 2, "--mqtt-user needs --mqtt"},
    };
    for (const RefusalCase& c : kCases) {
        std::vector<std::string> args{"--headless", "--fast",     "--input",
                                      recording,    "--data-dir", folder_.path()};
        for (std::string a : c.args) {
            if (a.find("@BUSY") != std::string::npos)
                a.replace(a.find("@BUSY"), 5, std::to_string(busy));
            if (a == "@URL") a = broker_.Url();
            args.push_back(a);
        }
        const ChildResult run = RunVextrion(args);
        EXPECT_TRUE(run.exited) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << c.name;
        EXPECT_TRUE(LogFiles(folder_.path()).empty()) << c.name << ": no measurement began";
    }
}

}  // namespace
}  // namespace vx::test
