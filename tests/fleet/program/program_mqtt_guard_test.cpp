// The `vextrion` program against a real Mosquitto where things go wrong: what a replay leaves on
// the broker and --mqtt-forget, two runs with one --id, Home Assistant's "online" flood and a
// huge message, a link that keeps being cut, and a broker that never came.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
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
constexpr const char* kConfig = "homeassistant/sensor/vextrion_live/cpm/config";

// What a subscriber that comes now finds retained under "#", topic by topic. The broker sends a
// new subscription its retained messages before anything published after it: once a marker of
// its own comes back, they are all there.
std::vector<std::string> RetainedNow(int port) {
    Subscriber probe(port, "#");
    probe.WaitSubscribed(kPatience);
    probe.Publish("test/marker", "end");
    probe.WaitFor(
        [](const std::vector<Received>& all) {
            return std::any_of(all.begin(), all.end(),
                               [](const Received& r) { return r.topic == "test/marker"; });
        },
        kPatience);
    std::vector<std::string> topics;
    for (const Received& r : probe.Messages())
        if (r.retained && !r.payload.empty()) topics.push_back(r.topic);
    std::sort(topics.begin(), topics.end());
    return topics;
}

size_t LinesWith(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The peak resident memory of a running process, in kB (VmHWM).
long PeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

class ProgramMqttGuard : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(broker_.Start()) << broker_.Log(); }

    // A live headless run on the simulated tube with the broker, under `id`.
    std::unique_ptr<ChildProcess> LiveRun(const std::string& id, const std::string& folder) {
        std::filesystem::create_directories(folder);
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{kVextrion, "--headless", "--data-dir", folder, "--mqtt",
                                     broker_.Url(), "--id", id, std::to_string(SimulatorNumber())},
            std::vector<std::string>{"TZ=UTC", "VX_SIM_CPM=600"});
    }

    TempFolder folder_;
    MosquittoBroker broker_{folder_.path()};
};

struct ReplayCase {
    const char* name;
    std::vector<std::string> extra;
    size_t retained;  // topics the replay leaves retained
};

TEST_F(ProgramMqttGuard, AReplayLeavesNothingRetainedUnlessAskedAndForgetClearsIt) {
    const std::string recording = folder_ / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(recording, 2 * kFramesPerMinute, ClicksPerMinute({30, 40})));
    const ReplayCase kCases[] = {
        {"plain_replay", {}, 0},
        // The ten configs, the state and the availability.
        {"announced_replay", {"--mqtt-announce"}, 12},
    };
    for (const ReplayCase& c : kCases) {
        std::vector<std::string> args{"--headless", "--fast",       "--input",      recording,
                                      "--data-dir", folder_.path(), "--start-time", kStart,
                                      "--mqtt",     broker_.Url(),  "--id",         "rep"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ChildResult run = RunVextrion(args);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        const std::vector<std::string> left = RetainedNow(broker_.port());
        EXPECT_EQ(left.size(), c.retained) << c.name;
        for (const std::string& t : left) {
            const bool ours = t.find("vextrion_rep/") != std::string::npos ||
                              t.find("vextrion/rep/") != std::string::npos;
            EXPECT_TRUE(ours) << c.name << ": " << t;
        }
    }
    // The announced one goes again, device and all.
    const ChildResult forget =
        RunVextrion({"--mqtt", broker_.Url(), "--mqtt-forget", "--id", "rep"});
    EXPECT_EQ(forget.exitCode, 0) << forget.err;
    EXPECT_NE(forget.err.find("retained messages of vextrion_rep are cleared"), std::string::npos)
        << forget.err;
    EXPECT_TRUE(RetainedNow(broker_.port()).empty());
    // A broker that is not there: no clearing, and the exit code says so.
    const ChildResult away =
        RunVextrion({"--mqtt", "mqtt://127.0.0.1:" + std::to_string(FreePort()), "--mqtt-forget",
                     "--id", "rep"});
    EXPECT_EQ(away.exitCode, 1) << away.err;
}

TEST_F(ProgramMqttGuard, TwoRunsWithOneIdAreTold) {
    Subscriber availability(broker_.port(), "vextrion/same/availability");
    ASSERT_TRUE(availability.WaitSubscribed(kPatience));
    auto first = LiveRun("same", folder_ / "a");
    ASSERT_TRUE(availability.WaitFor([](const auto& m) { return !m.empty(); }, kPatience));
    auto second = LiveRun("same", folder_ / "b");
    ASSERT_TRUE(availability.WaitFor([](const auto& m) { return m.size() >= 2; }, kPatience));
    // Long enough for them to take the link from each other a few times.
    std::this_thread::sleep_for(5s);
    first->Signal(SIGTERM);
    second->Signal(SIGTERM);
    const ChildResult a = first->Wait(30s);
    const ChildResult b = second->Wait(30s);
    const std::string told = "does a second run use the same --id same?";
    EXPECT_GE(LinesWith(a.err + b.err, told), 1u) << a.err << "\n---\n" << b.err;
    // Once each at most, however often they knock each other off.
    EXPECT_LE(LinesWith(a.err, told), 1u) << a.err;
    EXPECT_LE(LinesWith(b.err, told), 1u) << b.err;
}

TEST_F(ProgramMqttGuard, AnOnlineFloodAndAHugeMessageCostNeitherAnnouncesNorMemory) {
    Subscriber configs(broker_.port(), kConfig);
    ASSERT_TRUE(configs.WaitSubscribed(kPatience));
    auto run = LiveRun("live", folder_ / "data");
    ASSERT_TRUE(configs.WaitFor([](const auto& m) { return m.size() == 1; }, kPatience));
    Subscriber homeAssistant(broker_.port(), "none");
    ASSERT_TRUE(homeAssistant.WaitSubscribed(kPatience));
    const long before = PeakKb(run->pid());
    // 64 MiB on the topic the program listens to: the broker keeps it from the program.
    ASSERT_TRUE(homeAssistant.Publish("homeassistant/status", std::string(64 << 20, 'o')));
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(homeAssistant.Publish("homeassistant/status", "online"));
    // The flood took a few seconds; the configs went out at most once per 5 s meanwhile, and
    // once more for the last "online".
    std::this_thread::sleep_for(6s);
    const size_t announced = configs.Messages().size();
    const long after = PeakKb(run->pid());
    EXPECT_GE(announced, 2u);
    EXPECT_LE(announced, 6u);
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 16 * 1024) << before << " kB before, " << after << " kB after";
    run->Signal(SIGTERM);
    const ChildResult result = run->Wait(30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(ProgramMqttGuard, ALinkCutEveryHalfSecondGetsAFewLinesAMinute) {
    Subscriber availability(broker_.port(), "vextrion/flap/availability");
    ASSERT_TRUE(availability.WaitSubscribed(kPatience));
    auto run = LiveRun("flap", folder_ / "data");
    ASSERT_TRUE(availability.WaitFor([](const auto& m) { return !m.empty(); }, kPatience));
    // A client under the program's own client id cuts its link whenever it connects.
    for (int i = 0; i < 24; ++i) {
        Subscriber cutter(broker_.port(), "none", "vextrion_flap");
        cutter.WaitSubscribed(2s);
        std::this_thread::sleep_for(500ms);
    }
    run->Signal(SIGTERM);
    const ChildResult result = run->Wait(30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Twelve seconds of cuts: two lines each once gave 48; now the first connect, the take-over
    // once, and at most four more.
    EXPECT_LE(LinesWith(result.err, "MQTT: "), 7u) << result.err;
    EXPECT_GE(LinesWith(result.err, "MQTT: "), 2u) << result.err;
}

TEST_F(ProgramMqttGuard, AReplayWhoseBrokerNeverCameSaysWhatWasLostAndFails) {
    const std::string recording = folder_ / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(recording, 3 * kFramesPerMinute, ClicksPerMinute({5, 6, 7})));
    const ChildResult run = RunVextrion({"--headless", "--fast", "--input", recording, "--data-dir",
                                         folder_.path(), "--start-time", kStart, "--mqtt",
                                         "mqtt://127.0.0.1:" + std::to_string(FreePort())});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("messages could not be delivered"), std::string::npos) << run.err;
    // The measurement itself is whole.
    EXPECT_EQ(LogFiles(folder_.path()).size(), 1u);
    EXPECT_EQ(LinesOfKind(run.out, "minute").size(), 3u) << run.out;
}

}  // namespace
}  // namespace vx::test
