// The window on the real device layer: the simulated tube through the device's descriptor, and a
// recording named with --input.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "window_fixture.h"

namespace vx::test {
namespace {

// No sound card is touched: the simulator, and a recording when one is named.
void RealDevice(WindowSetup& s) {
    CaptureOptions options;
    options.listSoundCards = false;
    options.simulatorCpm = 600.0;
    options.simulatorSeed = 5;
    s.input = MakeCaptureInput(s.commandLine.inputFile, options);
}

void Put16(std::ofstream& out, uint16_t v) {
    out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8));
}
void Put32(std::ofstream& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// 11025 Hz 16-bit stereo PCM of `frames` frames of silence.
void WriteWav(const std::string& path, uint32_t frames) {
    std::ofstream out(path, std::ios::binary);
    const uint32_t data = frames * 4;
    out.write("RIFF", 4);
    Put32(out, 36 + data);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 2);
    Put32(out, 11025);
    Put32(out, 44100);
    Put16(out, 4);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, data);
    for (uint32_t i = 0; i < data; ++i) out.put('\0');
}

TEST_F(WindowTest, TheSimulatedTubeIsCapturedThroughTheDeviceDescriptor) {
    ASSERT_EQ(StartUp({}, RealDevice), StartupResult::Capturing);
    EXPECT_EQ(window->meter().names.deviceName, "Simulated GM tube");
    // Ten blocks a second; wait for a few, generously, on a busy machine.
    for (int i = 0; i < 1000 && State().blocksThisMinute < 3; ++i) Spin(5);
    EXPECT_GE(State().blocksThisMinute, 3);
    EXPECT_NE(Text(Control::MinuteCountLine).find(" Count = "), std::string::npos);
    window->close();
    EXPECT_FALSE(window->input().IsOpen());
}

TEST_F(WindowTest, ARecordingNamedOnTheCommandLineIsTheInput) {
    const std::string wav = folder.File("clicks.wav");
    WriteWav(wav, 11025);
    ASSERT_EQ(StartUp({"--input", wav, "3"}, RealDevice), StartupResult::Capturing);
    // The recording comes after the simulator, whatever number was given.
    EXPECT_EQ(window->meter().settings.deviceIndex, 1);
    EXPECT_EQ(window->meter().names.deviceName, "clicks.wav");
    EXPECT_NE(window->statusLine().text().indexOf("Recording: clicks.wav"), -1);
}

TEST_F(WindowTest, ARecordingThatCannotBeReadIsF3WithItsReasonOnTheStatusLine) {
    const std::string bad = folder.File("notaudio.wav");
    std::ofstream(bad) << "this is not a recording";
    EXPECT_EQ(StartUp({"--input", bad}, RealDevice), StartupResult::WithoutCapture);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Fail to open Wave In device. (400)");
    EXPECT_NE(window->statusLine().text().indexOf("notaudio.wav"), -1);
    EXPECT_NE(window->statusLine().text().indexOf("not opened"), -1);
}

TEST_F(WindowTest, ClosingWritesTheLogBeforeTheSettingsFile) {
    ASSERT_EQ(StartUp(), StartupResult::Capturing);
    Click(Control::StartButton);
    Feed(ClickBlock(1), 3);
    window->close();
    struct stat logStat {
    }, iniStat{};
    ASSERT_EQ(stat(LogPath().c_str(), &logStat), 0);
    ASSERT_EQ(stat(folder.File("LineIn(U.ini").c_str(), &iniStat), 0);
    const auto ns = [](const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
    EXPECT_LE(ns(logStat.st_mtim), ns(iniStat.st_mtim));
}

}  // namespace
}  // namespace vx::test
