// Real-time runs, ended by a signal: the Stop summary is written and nothing of Qt's GUI is
// loaded.
#include <csignal>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

using namespace std::chrono_literals;

// Recording plays a WAV through --input; Simulator passes a device number as a bare argument.
enum class Input { Recording, Simulator };

struct SignalCase {
    const char* name;
    Input input;
    int signal;
    const char* signalName;
};

// Polls `ready` every 20 ms on the calling thread, so one slow call can overrun the timeout. The
// check after the deadline catches a condition that came true during the last sleep, and means
// `ready` runs at least once even with a zero timeout.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return ready();
}

class LiveRun : public ::testing::TestWithParam<SignalCase> {};

// Runs the program as a child, waits for its log to exist, signals it in mid-run, then compares
// the last three log records with the total line on stdout.
TEST_P(LiveRun, SignalWritesTheStopSummary) {
    const SignalCase c = GetParam();
    TempFolder folder;
    std::vector<std::string> args{kVextrion, "--headless", "--data-dir", folder.path()};
    std::vector<std::string> env{"TZ=UTC"};
    if (c.input == Input::Recording) {
        // Two minutes with a click every other block: far longer than the test runs.
        const std::string recording = folder / "rec.wav";
        ASSERT_TRUE(
            WriteClickRecording(recording, 2 * kFramesPerMinute, ClickEveryBlocks(1, 2, 1200)));
        args.insert(args.end(), {"--input", recording});
    } else {
        // A negative number stops the test here, before it could be passed on as a device
        // argument.
        const int number = SimulatorNumber();
        ASSERT_GE(number, 0);
        args.push_back(std::to_string(number));
        env.push_back("VX_SIM_CPM=3000");
    }

    ChildProcess child(args, env);
    ASSERT_TRUE(child.started());
    // Start has created the log and written its header.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<std::string> logs = LogFiles(folder.path());
            // The size check comes first so that logs[0] is not read while the folder is still
            // empty.
            return logs.size() == 1 && LogRecords(ReadBytes(logs[0])).size() >= 3;
        },
        30s));
    // A second and more of sound, so there are pulses to total.
    std::this_thread::sleep_for(1500ms);

    // The mappings have to be read while the child is alive, hence before the signal. An empty
    // text would let both searches below pass without proving anything, so it fails the test
    // first.
    const std::string maps = child.Maps();
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libQt6Gui"), std::string::npos);
    EXPECT_EQ(maps.find("libQt6Widgets"), std::string::npos);

    child.Signal(c.signal);
    const ChildResult run = child.Wait(30s);
    // The program has to catch the signal and return by itself: a child killed by SIGTERM or
    // SIGINT has no exit code to check.
    ASSERT_TRUE(run.exited) << "signal " << run.signal << "\n" << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(std::string("stopped by ") + c.signalName), std::string::npos)
        << run.err;

    const std::vector<std::string> logs = LogFiles(folder.path());
    ASSERT_EQ(logs.size(), 1u);
    const std::string bytes = ReadBytes(logs[0]);
    ASSERT_FALSE(bytes.empty());
    // Every record ends in a NUL, so any other last byte means the process ended in the middle of
    // a write.
    EXPECT_EQ(bytes.back(), '\0') << "the last record is cut short";
    const std::vector<std::string> records = LogRecords(bytes);
    // Three records from the start and three of the summary; this also keeps the n - 3 index below
    // in range.
    ASSERT_GE(records.size(), 6u);
    const size_t n = records.size();
    EXPECT_NE(records[n - 3].find("Stop [CPM]    == average = "), std::string::npos);
    EXPECT_NE(records[n - 2].find("Stop [定確度] -> average = "), std::string::npos);
    const std::string& totals = records[n - 1];
    const std::string countKey = "Start ～ Stop までの　総カウント数 = ";
    const size_t at = totals.find(countKey);
    ASSERT_NE(at, std::string::npos) << totals;
    // stoi stops at the first character that is not a digit, so whatever follows the number in the
    // record does not matter.
    const int count = std::stoi(totals.substr(at + countKey.size()));
    EXPECT_GT(count, 0);

    // stdout's totals are the summary's.
    const std::vector<std::string> lines = LinesOfKind(run.out, "total");
    ASSERT_EQ(lines.size(), 1u) << run.out;
    // The spaces around the number keep a count of 12 from matching inside 112.
    EXPECT_NE(lines[0].find(" total " + std::to_string(count) + " counts "), std::string::npos)
        << lines[0] << " / " << totals;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, LiveRun,
    ::testing::Values(SignalCase{"recording_sigterm", Input::Recording, SIGTERM, "SIGTERM"},
                      SignalCase{"recording_sigint", Input::Recording, SIGINT, "SIGINT"},
                      SignalCase{"simulator_sigterm", Input::Simulator, SIGTERM, "SIGTERM"}),
    [](const auto& p) { return std::string(p.param.name); });

// ldd also lists the libraries that other libraries pull in, so an indirect Qt dependency shows up
// too. Finding libc.so first proves that the listing is a real one, since an empty output would
// pass the libQt check.
TEST(HeadlessProgram, LinksNoQt) {
    const ChildResult ldd = RunChild({"/usr/bin/ldd", kVextrion});
    ASSERT_TRUE(ldd.exited);
    ASSERT_EQ(ldd.exitCode, 0) << ldd.err;
    EXPECT_NE(ldd.out.find("libc.so"), std::string::npos) << ldd.out;
    EXPECT_EQ(ldd.out.find("libQt"), std::string::npos) << ldd.out;
}

TEST(HeadlessProgram, ListsEveryInputDeviceWithItsNumber) {
    TempFolder folder;
    const std::string recording = folder / "made.wav";
    // No clicks are needed: only the file's name matters for the list.
    ASSERT_TRUE(WriteClickRecording(recording, 11025, {}));
    const ChildResult list = RunVextrion({"--list-devices", "--input", recording});
    ASSERT_TRUE(list.exited);
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_GE(lines.size(), 2u) << list.out;
    // rfind with position 0 can match only at the start, so each line must begin with its own
    // index.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(std::to_string(i) + ": ", 0), 0u) << lines[i];
    // The recording named by --input comes last and the simulated tube just before it, after any
    // real devices. The two-line minimum asserted above keeps size() - 2 from wrapping around.
    EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + ": made.wav");
    EXPECT_EQ(lines[lines.size() - 2], std::to_string(lines.size() - 2) + ": Simulated GM tube");
}

}  // namespace

}  // namespace vx::test
