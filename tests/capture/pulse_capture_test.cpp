// A real-time source with no sound hardware: a PulseAudio server of the test's own with a null
// sink at 11025 Hz stereo, fed by pacat, captured from the sink's monitor through PortAudio and
// ALSA's pulse plugin (PortAudio 19.6 has no PulseAudio host of its own).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "capture/capture_device.h"
#include "capture_fixtures.h"
#include "child_process.h"
#include "support/meter_fixture.h"
#include "support/prerequisite.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSeconds = 8;
constexpr int kClicks = 12;
// Noise before the first click: a null sink's monitor may skip the first half second or so of a
// stream that starts playing while a capture with long periods records it.
constexpr size_t kLeadFrames = kSampleRate * 3 / 2;

bool CanConnect(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The blocks the device hands over at a time: a window's one, and a run without a window's.
class PulseCapture : public ::testing::TestWithParam<int32_t> {
  protected:
    void SetUp() override {
        VX_SKIP_UNLESS(std::filesystem::exists(test::kSystemAlsaConf), "no alsa.conf");
        const std::string run = folder.File("run"), home = folder.File("home");
        std::filesystem::create_directories(run);
        std::filesystem::create_directories(home);
        socket = run + "/native";
        serverEnv = {"HOME=" + home, "XDG_RUNTIME_DIR=" + run, "PULSE_RUNTIME_PATH=" + run,
                     "PULSE_SERVER=unix:" + socket, "DBUS_SESSION_BUS_ADDRESS=disabled:"};
        // The sink first: once the socket answers, its monitor exists.
        ASSERT_TRUE(server.Start(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "-L",
             "module-null-sink sink_name=vxnull rate=11025 channels=2 "
             "format=s16le",
             "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
            serverEnv, folder.File("pulseaudio.log")))
            << "pulseaudio cannot be started";
        const auto end = Clock::now() + 15s;
        while (!CanConnect(socket) && Clock::now() < end && !server.Exited()) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(CanConnect(socket)) << ReadText(folder.File("pulseaudio.log"));

        const std::string conf = folder.File("asound.conf");
        test::WriteText(conf,
                        "pcm.vxpulse {\n"
                        "    type pulse\n"
                        "    server \"unix:" +
                            socket +
                            "\"\n"
                            "    device \"vxnull.monitor\"\n"
                            "}\n");
        alsaPath.emplace("ALSA_CONFIG_PATH", std::string(test::kSystemAlsaConf) + ":" + conf);
        pulseServer.emplace("PULSE_SERVER", "unix:" + socket);

        // Eight seconds of a little noise with a click of 3 frames every half second after the
        // lead.
        recording.resize(static_cast<size_t>(kSeconds) * kSampleRate * kBlockAlign);
        for (size_t f = 0; f < recording.size() / 4; ++f) {
            const size_t sinceFirst = f - std::min<size_t>(f, kLeadFrames);
            const bool click = f >= kLeadFrames && sinceFirst % (kSampleRate / 2) < 3 &&
                               sinceFirst / (kSampleRate / 2) < kClicks;
            const int16_t v = click ? 20000 : static_cast<int16_t>((f * 7919) % 401 - 200);
            WriteSample(&recording[f * 4], v);
            WriteSample(&recording[f * 4 + 2], static_cast<int16_t>(click ? 20000 : -v));
        }
        test::WriteBytes(folder.File("clicks.raw"), recording);

        meter.window = &window;
        meter.clock = &clock;
        ApplyStartupSettings(meter.settings);
    }

    void TearDown() override {
        player.Stop();
        server.Stop();  // by its PID
    }

    test::ScratchFolder folder;
    std::string socket;
    std::vector<std::string> serverEnv;
    test::ChildProcess server, player;
    std::optional<test::ScopedEnv> alsaPath, pulseServer;
    std::vector<uint8_t> recording;
    Meter meter;
    test::BlockTapWindow window{meter};
    SystemClock clock;
};

TEST_P(PulseCapture, TenBlocksASecondInRealTimeNoOverrunAndEveryClickFound) {
    CaptureOptions options;
    options.hideSimulator = true;
    options.batchBlocks = GetParam();
    CaptureDevice device(options);
    const int32_t index = test::FindDevice(device, "vxpulse");
    ASSERT_GE(index, 0) << "PortAudio does not list the ALSA pulse device";
    PrepareCapture(meter);
    ASSERT_TRUE(device.OpenDevice(index)) << device.LastOpenError();
    ASSERT_TRUE(test::DrainUntil(device, meter, 10s, [&] { return !window.blocks.empty(); }));

    ASSERT_TRUE(player.Start({"pacat", "--playback", "--raw", "--device=vxnull", "--rate=11025",
                              "--channels=2", "--format=s16le", folder.File("clicks.raw")},
                             serverEnv, folder.File("pacat.log")));
    // Blocks arrive as the server's clock gives them; note when each drain saw how many.
    std::vector<std::pair<Clock::time_point, size_t>> arrivals;
    std::optional<Clock::time_point> playerDone;
    const auto deadline = Clock::now() + std::chrono::seconds(kSeconds + 15);
    while (Clock::now() < deadline) {
        ASSERT_TRUE(test::DrainUntil(device, meter, 1s, [&] { return true; }));
        pollfd p{device.EventFd(), POLLIN, 0};
        ::poll(&p, 1, 200);
        if (device.Drain(meter).blocks > 0)
            arrivals.emplace_back(Clock::now(), window.blocks.size());
        if (!playerDone && player.Exited()) playerDone = Clock::now();
        // A second of silence after the recording brings the last click through the detector;
        // the sound of two batches more may still be on its way.
        if (playerDone && Clock::now() - *playerDone > 1s + GetParam() * 200ms) break;
    }
    ASSERT_TRUE(playerDone) << "pacat did not finish: " << ReadText(folder.File("pacat.log"));
    EXPECT_EQ(player.exitStatus(), 0) << ReadText(folder.File("pacat.log"));
    device.CloseDevice();

    ASSERT_GE(arrivals.size(), 2u);
    const double seconds =
        std::chrono::duration<double>(arrivals.back().first - arrivals.front().first).count();
    const double rate =
        static_cast<double>(arrivals.back().second - arrivals.front().second) / seconds;
    EXPECT_GE(seconds, 5.0);
    EXPECT_NEAR(rate, 10.0, 1.0) << "over " << seconds << " s";
    EXPECT_FALSE(device.Stats().AnyLoss()) << LostSamplesText(device.Stats());
    EXPECT_EQ(meter.state.totalCount, kClicks);

    // Nothing between pacat and the engine changes or drops a sample: the recording is in the
    // stream whole from a quarter second before its first click (see kLeadFrames).
    const std::vector<uint8_t> stream = window.Joined(window.blocks.size());
    const auto from =
        recording.begin() + static_cast<std::ptrdiff_t>((kLeadFrames - kSampleRate / 4) * 4);
    const bool found =
        std::search(stream.begin(), stream.end(), from, recording.end()) != stream.end();
    EXPECT_TRUE(found);
    if (!found) test::WriteBytes("pulse-capture.actual", stream);
}

INSTANTIATE_TEST_SUITE_P(Batches, PulseCapture, ::testing::Values(1, 5));

}  // namespace
}  // namespace vx
