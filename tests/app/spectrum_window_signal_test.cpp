// `vextrion --spectrum` without --headless, the real program: SIGTERM, SIGINT and SIGHUP close
// the Spectrum window as its close box does, the processing and the input ended first.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QProcess>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "log/temp_folder.h"
#include "spectrum/probe_model.h"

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

// Two seconds of the modelled probe: pulses for the window to work on when the signal comes.
void WriteProbeRecording(const std::string& path) {
    ProbeModel model;
    model.countRate = 400;
    ProbeStream stream(model);
    SF_INFO info{};
    info.samplerate = model.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> tenth(static_cast<size_t>(model.sampleRate / 10));
    for (int i = 0; i < 20; ++i) {
        stream.Fill(tenth);
        sf_write_float(f, tenth.data(), static_cast<sf_count_t>(tenth.size()));
    }
    sf_close(f);
}

class SpectrumWindowSignal : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, SpectrumWindowSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST_P(SpectrumWindowSignal, ClosesTheWindowAndEndsTheProgramNormally) {
    TempFolder folder;
    const std::string wav = folder.Slash() + "probe.wav";
    WriteProbeRecording(wav);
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
