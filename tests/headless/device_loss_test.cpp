// A live sound device that disappears mid-run: a PulseAudio server of the test's own, captured
// through ALSA's pulse plugin, is killed under a measurement. The run says so, ends with the
// Stop summary and exits 1.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "run_support.h"
#include "support/prerequisite.h"
#include "temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAlsaConf = "/usr/share/alsa/alsa.conf";

bool CanConnect(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return ready();
}

// Not ended yet (a child that has ended stays a zombie until it is waited for).
bool Running(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
    return false;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(DeviceLoss, AKilledSoundServerEndsTheRunWithItsSummaryAndExit1) {
    VX_SKIP_UNLESS(::access("/usr/bin/pulseaudio", X_OK) == 0, "no pulseaudio");
    VX_SKIP_UNLESS(std::filesystem::exists(kAlsaConf), "no alsa.conf");
    TempFolder folder;
    const std::string run = folder / "run", data = folder / "data";
    std::filesystem::create_directories(run);
    std::filesystem::create_directories(folder / "home");
    std::filesystem::create_directories(data);
    const std::string socket = run + "/native";
    std::ofstream(folder / "asound.conf")
        << "pcm.vxpulse {\n    type pulse\n    server \"unix:" << socket
        << "\"\n    device \"vxnull.monitor\"\n}\n";
    const std::vector<std::string> env{
        "HOME=" + (folder / "home"),
        "XDG_RUNTIME_DIR=" + run,
        "PULSE_RUNTIME_PATH=" + run,
        "PULSE_SERVER=unix:" + socket,
        "DBUS_SESSION_BUS_ADDRESS=disabled:",
        "ALSA_CONFIG_PATH=" + std::string(kAlsaConf) + ":" + (folder / "asound.conf")};

    ChildProcess server(
        {"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
         "--disable-shm=yes", "-L",
         "module-null-sink sink_name=vxnull rate=11025 channels=2 format=s16le", "-L",
         "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
        env);
    ASSERT_TRUE(server.started());
    VX_SKIP_UNLESS(WaitFor([&] { return CanConnect(socket); }, 15s), "the server did not start");

    int number = -1;
    for (const std::string& line : Lines(RunVextrion({"--list-devices"}, env).out))
        if (line.size() > 9 && line.substr(line.size() - 9) == ": vxpulse")
            number = std::stoi(line);
    VX_SKIP_UNLESS(number >= 0, "PortAudio does not list vxpulse");

    ChildProcess child({kVextrion, "--headless", "--data-dir", data, std::to_string(number)}, env);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<std::string> logs = LogFiles(data);
            return logs.size() == 1 && LogRecords(ReadBytes(logs[0])).size() >= 3;
        },
        30s));
    // Past the watchdog's 3 s from the open: the run still going shows the sound arrives.
    std::this_thread::sleep_for(3500ms);
    ASSERT_TRUE(Running(child.pid())) << "the run ended before the server was killed";
    server.Signal(SIGKILL);
    server.Wait(10s);

    const ChildResult result = child.Wait(30s);
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(Occurrences(result.err, "vextrion: Input device stopped: vxpulse"), 1u) << result.err;
    EXPECT_EQ(result.err.find("stopped by"), std::string::npos) << result.err;
    // The Stop summary, as a signal would have written it.
    const std::vector<std::string> logs = LogFiles(data);
    ASSERT_EQ(logs.size(), 1u);
    const std::string bytes = ReadBytes(logs[0]);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0') << "the last record is cut short";
    const std::vector<std::string> records = LogRecords(bytes);
    ASSERT_GE(records.size(), 6u);
    EXPECT_NE(records.back().find("Start ～ Stop までの　総カウント数 = "), std::string::npos)
        << records.back();
    EXPECT_EQ(LinesOfKind(result.out, "total").size(), 1u) << result.out;
}

}  // namespace
}  // namespace vx::test
