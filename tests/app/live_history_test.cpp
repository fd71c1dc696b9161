// The window counting live through a real sound layer (a PulseAudio server of the test's own, a
// null sink's monitor through PortAudio and ALSA's pulse plugin) while the History reads a folder
// of large data files and the GUI thread itself stands still for longer than the capture ring
// holds: no block may be lost and every click must be counted.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "../capture/capture_fixtures.h"
#include "../capture/child_process.h"
#include "app/history_window.h"
#include "support/prerequisite.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

constexpr int kClicks = 24;
constexpr size_t kLeadFrames = kSampleRate * 3 / 2;  // a monitor may skip a stream's start
constexpr size_t kClickGapFrames = kSampleRate / 4;
// Longer than the 6 s the capture ring holds: counting on the GUI thread lost sound here.
constexpr auto kGuiStall = 8s;

bool CanConnect(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Noise, then kClicks clicks of 3 frames a quarter second apart, then a second of noise.
std::vector<uint8_t> ClickRecording() {
    const size_t frames = kLeadFrames + kClicks * kClickGapFrames + kSampleRate;
    std::vector<uint8_t> bytes(frames * kBlockAlign);
    for (size_t f = 0; f < frames; ++f) {
        const size_t since = f - std::min(f, kLeadFrames);
        const bool click =
            f >= kLeadFrames && since % kClickGapFrames < 3 && since / kClickGapFrames < kClicks;
        const int16_t v = click ? 20000 : static_cast<int16_t>((f * 7919) % 401 - 200);
        WriteSample(&bytes[f * 4], v);
        WriteSample(&bytes[f * 4 + 2], static_cast<int16_t>(click ? 20000 : -v));
    }
    return bytes;
}

// A day of a data file's rows, over and over: `mib` MiB of well-formed minutes.
void WriteLargeDataFile(const std::string& path, int mib) {
    std::ofstream out(path, std::ios::binary);
    out << kDataFileHeader << "\n";
    std::string block;
    for (int m = 0; m < 1440; ++m) {
        char row[160];
        std::snprintf(row, sizeof row,
                      "2012-08-14T%02d:%02d:00+00:00,%d,30,30,20.2,42.8,30.1,0.2,0.13,0.28,0\n",
                      m / 60, m % 60, m + 1);
        block += row;
    }
    for (size_t written = 0; written < static_cast<size_t>(mib) << 20; written += block.size())
        out << block;
}

class LiveHistoryTest : public WindowTest {
  protected:
    void SetUp() override {
        VX_SKIP_UNLESS(std::filesystem::exists(kSystemAlsaConf), "no alsa.conf");
        VX_SKIP_UNLESS(std::filesystem::exists("/usr/bin/pulseaudio"), "no pulseaudio");
        const std::string run = folder.File("run"), home = folder.File("home");
        std::filesystem::create_directories(run);
        std::filesystem::create_directories(home);
        const std::string socket = run + "/native";
        serverEnv = {"HOME=" + home, "XDG_RUNTIME_DIR=" + run, "PULSE_RUNTIME_PATH=" + run,
                     "PULSE_SERVER=unix:" + socket, "DBUS_SESSION_BUS_ADDRESS=disabled:"};
        ASSERT_TRUE(server.Start(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "-L",
             "module-null-sink sink_name=vxnull rate=11025 channels=2 format=s16le", "-L",
             "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
            serverEnv, folder.File("pulseaudio.log")));
        for (int i = 0; i < 300 && !CanConnect(socket) && !server.Exited(); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(CanConnect(socket)) << "pulseaudio did not answer";
        const std::string conf = folder.File("asound.conf");
        WriteText(conf, "pcm.vxpulse {\n    type pulse\n    server \"unix:" + socket +
                            "\"\n    device \"vxnull.monitor\"\n}\n");
        alsaPath.emplace("ALSA_CONFIG_PATH", std::string(kSystemAlsaConf) + ":" + conf);
        pulseServer.emplace("PULSE_SERVER", "unix:" + socket);
        WriteBytes(folder.File("clicks.raw"), ClickRecording());
    }
    void TearDown() override {
        if (window) window->close();
        player.Stop();
        server.Stop();
    }

    std::vector<std::string> serverEnv;
    ChildProcess server, player;
    std::optional<ScopedEnv> alsaPath, pulseServer;
};

TEST_F(LiveHistoryTest, HistoryOverLargeFilesAndAStalledGuiThreadLoseNoBlockAndNoClick) {
    // Three measurements of 40 MiB each in the folder the History reads.
    std::filesystem::create_directories(folder.File("gc20120814"));
    for (const char* name : {"gc-a-010000.csv", "gc-a-020000.csv", "gc-a-030000.csv"})
        WriteLargeDataFile(folder.File(std::string("gc20120814/") + name), 40);

    int32_t index = -1;
    ASSERT_EQ(StartUp({},
                      [&](WindowSetup& s) {
                          s.clock = nullptr;  // the sound's own pace
                          CaptureOptions options;
                          options.hideSimulator = true;
                          s.input = MakeCaptureInput("", options);
                          for (uint32_t i = 0; i < s.input->DeviceCount(); ++i)
                              if (s.input->DeviceName(static_cast<int32_t>(i)) == "vxpulse")
                                  index = static_cast<int32_t>(i);
                          s.deviceIndex = index;
                      }),
              StartupResult::Capturing);
    ASSERT_GE(index, 0) << "PortAudio does not list the ALSA pulse device";
    for (int i = 0; i < 1000 && BlocksDelivered() < 5; ++i) Spin(10);
    ASSERT_GE(BlocksDelivered(), 5u);
    Click(Control::StartButton);
    ASSERT_TRUE(State().measuring);

    const uint64_t blocksBefore = BlocksDelivered();
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(player.Start({"pacat", "--playback", "--raw", "--device=vxnull", "--rate=11025",
                              "--channels=2", "--format=s16le", folder.File("clicks.raw")},
                             serverEnv, folder.File("pacat.log")));
    window->OnCommand(kIdMenuHistory, kNotifyClicked);
    ASSERT_NE(window->history(), nullptr);
    EXPECT_TRUE(window->history()->Loading());
    // The GUI thread does nothing at all for longer than the ring holds, as under a hung X
    // server, while the History's reader works through the files.
    std::this_thread::sleep_for(kGuiStall);
    Spin(10);

    for (int i = 0; i < 3000 && !player.Exited(); ++i) Spin(10);
    ASSERT_TRUE(player.Exited()) << "pacat did not finish";
    // The detector scans a block behind, and the server's last periods are on their way.
    Spin(1500);
    const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
    const uint64_t blocks = BlocksDelivered() - blocksBefore;
    CaptureStats stats;
    {
        const auto held = window->access().Lock();
        stats = window->input().Stats();
    }

    EXPECT_FALSE(stats.AnyLoss()) << LostSamplesText(stats);
    EXPECT_NEAR(static_cast<double>(blocks), seconds * 10.0, seconds * 0.5) << "over " << seconds;
    EXPECT_EQ(State().totalCount, kClicks);
    EXPECT_EQ(window->statusLine().text().indexOf("Samples lost"), -1)
        << window->statusLine().text().toStdString();

    // The three large ones, and the measurement under way.
    window->history()->WaitLoaded();
    ASSERT_EQ(window->history()->measurements().size(), 4u);
    int large = 0;
    for (const PastMeasurement& m : window->history()->measurements()) large += m.minutes > 400000;
    EXPECT_EQ(large, 3);
}

}  // namespace
}  // namespace vx::test
