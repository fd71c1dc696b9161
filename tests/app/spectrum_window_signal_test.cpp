// `vextrion --spectrum` without --headless, the real program: SIGTERM, SIGINT and SIGHUP close
// the Spectrum window as its close box does, the processing and the input ended first.
#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "headless/probe_recording.h"
#include "log/temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// Whether process `pid` has a handler of its own for `signal` (its status's SigCgt mask).
bool Catches(qint64 pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1u;
    }
    return false;
}

class SpectrumWindowSignal : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, SpectrumWindowSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST_P(SpectrumWindowSignal, ClosesTheWindowAndEndsTheProgramNormally) {
    TempFolder folder;
    const std::string wav = folder.Slash() + "probe.wav";
    // Two seconds of the modelled probe: pulses for the window to work on when the signal comes.
    ProbeModel model;
    model.countRate = 400;
    ASSERT_TRUE(WriteProbeRecording(wav, model, 2));
    QProcess run;
    run.start(QStringLiteral(VX_WINDOW_PROGRAM),
              {"--spectrum", "--input", QString::fromStdString(wav)});
    ASSERT_TRUE(run.waitForStarted(20000));
    // Sent once the program listens for it: before, the default action would end it.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!Catches(run.processId(), GetParam()) && run.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(Catches(run.processId(), GetParam())) << run.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(run.processId()), GetParam()), 0);
    ASSERT_TRUE(run.waitForFinished(60000));
    const std::string err = run.readAllStandardError().toStdString();
    // Ended by its own return, not by the signal: the window went, its thread joined, the input
    // closed.
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(run.exitCode(), 0) << err;
}

}  // namespace
}  // namespace vx::test
