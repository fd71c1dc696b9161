#pragma once

// Real sound servers of a test's own, each stopped by its PID when the test ends: a PulseAudio
// server with a null sink whose monitor ALSA's pulse plugin names (PCMs of the test's choosing),
// and a JACK server on its dummy driver under a name of its own.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace vx::test {

inline constexpr const char* kSystemAlsaConf = "/usr/share/alsa/alsa.conf";

inline bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

inline bool CanConnect(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// `argv` with its output into `log`, so that a chatty server never waits on a full pipe.
inline std::vector<std::string> LoggedTo(const std::string& log, std::vector<std::string> argv) {
    std::string line = "exec";
    for (const std::string& a : argv) line += " '" + a + "'";
    return {"/bin/sh", "-c", line + " >>'" + log + "' 2>&1"};
}

// Not ended yet (a child that has ended stays a zombie until it is waited for).
inline bool Running(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
    return false;
}

class PulseServer {
  public:
    // `pcms`: ALSA PCM names, each the null sink's monitor through the pulse plugin; `sink`:
    // the null sink's rate, channels and format.
    PulseServer(const std::string& folder, const std::vector<std::string>& pcms,
                std::string sink = "rate=11025 channels=2 format=s16le")
        : folder_(folder), socket_(folder + "/run/native"), sink_(std::move(sink)) {
        std::filesystem::create_directories(folder + "/run");
        std::filesystem::create_directories(folder + "/home");
        std::ofstream conf(folder + "/asound.conf");
        for (const std::string& pcm : pcms)
            conf << "pcm." << pcm << " {\n    type pulse\n    server \"unix:" << socket_
                 << "\"\n    device \"vxnull.monitor\"\n}\n";
        env_ = {"HOME=" + folder + "/home",
                "XDG_RUNTIME_DIR=" + folder + "/run",
                "PULSE_RUNTIME_PATH=" + folder + "/run",
                "PULSE_SERVER=unix:" + socket_,
                "DBUS_SESSION_BUS_ADDRESS=disabled:",
                "ALSA_CONFIG_PATH=" + std::string(kSystemAlsaConf) + ":" + folder + "/asound.conf"};
    }

    bool Start() {
        server_ = std::make_unique<ChildProcess>(
            LoggedTo(folder_ + "/pulseaudio.log",
                     {"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                      "--use-pid-file=no", "--disable-shm=yes", "-L",
                      "module-null-sink sink_name=vxnull " + sink_, "-L",
                      "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"}),
            env_);
        return server_->started() &&
               WaitFor([&] { return CanConnect(socket_); }, std::chrono::seconds(15));
    }
    void Kill() {
        if (!server_) return;
        server_->Signal(SIGKILL);
        server_->Wait(std::chrono::seconds(10));
        server_.reset();
        std::filesystem::remove(socket_);
    }
    const std::vector<std::string>& env() const { return env_; }

  private:
    std::string folder_, socket_, sink_;
    std::vector<std::string> env_;
    std::unique_ptr<ChildProcess> server_;
};

class JackServer {
  public:
    explicit JackServer(const std::string& folder) : folder_(folder) {
        static int serial = 0;
        const std::string name = "vx" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        env_ = {"JACK_DEFAULT_SERVER=" + name, "JACK_NO_START_SERVER=1",
                "JACK_NO_AUDIO_RESERVATION=1", "HOME=" + folder,
                "DBUS_SESSION_BUS_ADDRESS=disabled:"};
        name_ = name;
    }
    ~JackServer() { Stop(); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool Start() {
        server_ = std::make_unique<ChildProcess>(
            LoggedTo(folder_ + "/jackd.log",
                     {"/usr/bin/jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000",
                      "-p", "1024", "-C", "2", "-P", "2"}),
            env_);
        if (!server_->started()) return false;
        return RunChild({"/usr/bin/jack_wait", "-w", "-t", "15"}, env_, std::chrono::seconds(20))
                   .exitCode == 0;
    }
    // As a service manager stops it.
    void Stop() {
        if (!server_) return;
        server_->Signal(SIGTERM);
        server_->Wait(std::chrono::seconds(10));
        server_.reset();
    }
    const std::vector<std::string>& env() const { return env_; }

  private:
    std::string folder_, name_;
    std::vector<std::string> env_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace vx::test
