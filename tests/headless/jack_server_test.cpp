// A headless run on a JACK server of the test's own (its dummy driver, PortAudio's JACK host):
// the server stopped under the run, and the program itself stopped for 20 s.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "run_support.h"
#include "sound_servers.h"
#include "support/prerequisite.h"
#include "temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

std::vector<nlohmann::json> Events(const std::string& path) {
    std::vector<nlohmann::json> events;
    for (const std::string& line : Lines(ReadBytes(path)))
        events.push_back(nlohmann::json::parse(line));
    return events;
}

class JackRun : public ::testing::Test {
  protected:
    void SetUp() override {
        VX_SKIP_UNLESS(::access("/usr/bin/jackd", X_OK) == 0, "no jackd");
        std::filesystem::create_directories(data);
        ASSERT_TRUE(jack.Start()) << ReadBytes(folder / "jackd.log");
        // A server that answers may not take a client at once yet on a busy machine.
        ASSERT_TRUE(WaitFor(
            [&] {
                return RunVextrion({"--list-devices"}, jack.env()).out.find(": system\n") !=
                       std::string::npos;
            },
            20s))
            << RunVextrion({"--list-devices"}, jack.env()).out << ReadBytes(folder / "jackd.log");
    }
    // The run on the JACK server's own device ("system", 48 kHz converted) with its events.
    std::unique_ptr<ChildProcess> StartRun(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{kVextrion,  "--headless", "--data-dir", data,
                                      "--device", "system",     "--events",   events};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto run = std::make_unique<ChildProcess>(argv, jack.env());
        if (!WaitFor([&] { return !LogFiles(data).empty(); }, 20s)) {
            const ChildResult ended = run->Wait(5s);
            ADD_FAILURE() << "no log; the run said:\n" << ended.err;
        }
        return run;
    }

    TempFolder folder;
    std::string data = folder / "data", events = folder / "events.jsonl";
    JackServer jack{folder.path()};
};

struct StopCase {
    const char* name;
    std::chrono::milliseconds sigtermAfter;  // after the server stopped
};

class JackServerStopped : public JackRun, public ::testing::WithParamInterface<StopCase> {};

TEST_P(JackServerStopped, TheRunEndsWithin5sOfSigtermWithItsSummaryAndSettings) {
    std::unique_ptr<ChildProcess> run = StartRun();
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(Running(run->pid()));
    jack.Stop();
    std::this_thread::sleep_for(GetParam().sigtermAfter);
    run->Signal(SIGTERM);
    const auto asked = Steady::now();
    const ChildResult result = run->Wait(20s);
    const double seconds = std::chrono::duration<double>(Steady::now() - asked).count();
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.err;
    EXPECT_LT(seconds, 5.0) << result.err;
    EXPECT_EQ(result.err.find("Expression '"), std::string::npos) << result.err;

    const std::vector<std::string> logs = LogFiles(data);
    ASSERT_EQ(logs.size(), 1u);
    const std::vector<std::string> records = LogRecords(ReadBytes(logs[0]));
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.back().find("Start ～ Stop までの　総カウント数 = "), std::string::npos)
        << records.back();
    EXPECT_TRUE(std::filesystem::exists(data + "/system.ini")) << result.err;
    const std::vector<nlohmann::json> e = Events(events);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().at("event"), "stop");
    EXPECT_NE(e.back().at("reason"), "asked") << e.back();
    EXPECT_NE(result.err.find("the measurement ends: "), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Table, JackServerStopped,
                         ::testing::Values(StopCase{"SigtermAtOnce", 500ms},
                                           StopCase{"SigtermOnceTheDeviceIsLost", 6s}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(JackRun, TwentySecondsStoppedIsAGapInTheDataFileAndTheEvents) {
    std::unique_ptr<ChildProcess> run = StartRun({"--minutes", "1"});
    std::this_thread::sleep_for(3s);
    run->Signal(SIGSTOP);
    std::this_thread::sleep_for(20s);
    run->Signal(SIGCONT);
    // A minute of sound, 20 s of it missing: the run ends at its minute by itself. The wait ends
    // with the run; its deadline is for a hang (a loaded server's sound comes slower than time).
    const ChildResult result = run->Wait(300s);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("Sound missing: 1 gap"), std::string::npos) << result.err;

    double gapEvents = 0, minuteGap = -1;
    for (const nlohmann::json& j : Events(events)) {
        if (j.at("event") == "gap") gapEvents += j.at("seconds").get<double>();
        if (j.at("event") == "minute") minuteGap = j.at("gap_s").get<double>();
    }
    EXPECT_NEAR(gapEvents, 20.0, 2.0);
    EXPECT_NEAR(minuteGap, gapEvents, 0.1);
    const std::vector<std::string> logs = LogFiles(data);
    ASSERT_EQ(logs.size(), 1u);
    const std::string csvPath = logs[0].substr(0, logs[0].size() - 4) + ".csv";
    const std::vector<std::string> rows = Lines(ReadBytes(csvPath));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(rows[0].rfind(',') + 1), "gap_s");
    EXPECT_NEAR(std::stod(rows[1].substr(rows[1].rfind(',') + 1)), gapEvents, 0.1) << rows[1];
}

TEST_F(JackRun, ASourceThatGoesAwayIsToldFromAQuietTubeAndReopened) {
    VX_SKIP_UNLESS(::access("/usr/bin/jack_metro", X_OK) == 0, "no jack_metro");
    std::unique_ptr<ChildProcess> run = StartRun();
    // A source of sound into the run's port: a metronome's clicks, digital zero between them.
    ChildProcess metro(
        LoggedTo(folder / "metro.log", {"/usr/bin/jack_metro", "-b", "240", "-n", "vxmetro"}),
        jack.env());
    ASSERT_TRUE(WaitFor(
        [&] {
            return RunChild({"/usr/bin/jack_connect", "vxmetro:240_bpm", "PortAudio:in_0"},
                            jack.env(), 5s)
                       .exitCode == 0;
        },
        10s));
    std::this_thread::sleep_for(4s);
    // Gone: the port is still called back, with nothing but zeros.
    metro.Signal(SIGTERM);
    metro.Wait(5s);
    std::this_thread::sleep_for(9s);
    run->Signal(SIGTERM);
    const ChildResult result = run->Wait(20s);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("Input device lost: system — only digital zero for 5.0 s after "
                              "sound (its source went away); opening it again"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Input device back: system"), std::string::npos) << result.err;
    // The dummy driver's own inputs are zero from the start: a quiet input, not a lost one.
    EXPECT_EQ(result.err.find("Input device lost", result.err.find("Input device back")),
              std::string::npos)
        << result.err;
    bool reopened = false;
    for (const nlohmann::json& j : Events(events))
        reopened |= j.at("event") == "gap" && j.at("cause") == "device reopened";
    EXPECT_TRUE(reopened);
}

}  // namespace
}  // namespace vx::test
