#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vx::test {

// A port on 127.0.0.1 nobody listens on just now.
int FreePort();

// A port on 127.0.0.1 that takes no new connection and never answers (its queue of unaccepted
// connections is full, so the kernel drops further SYNs): a broker on a dead host.
class SilentPort {
  public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }

  private:
    int listener_ = -1;
    std::vector<int> fillers_;
    int port_ = 0;
};

// True once something accepts connections on 127.0.0.1:port (within `timeout`).
bool WaitForPort(int port, std::chrono::milliseconds timeout);

// A server (or any program) the test starts: its output goes to `logPath`, and it is told to end
// (SIGTERM, then SIGKILL) when the object goes, and by the kernel when the test process dies.
class ServerProcess {
  public:
    ServerProcess() = default;
    ServerProcess(const std::vector<std::string>& argv, const std::string& logPath);
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ServerProcess(ServerProcess&& other) noexcept;
    ServerProcess& operator=(ServerProcess&& other) noexcept;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    void Signal(int signal) const;
    // Sends `signal` and reaps the process (SIGKILL after `grace`); its exit status.
    int Stop(int signal = 15, std::chrono::milliseconds grace = std::chrono::seconds(10));
    // Waits for the process to end by itself, SIGKILL after `timeout`; its exit status (-1 when
    // it had to be killed).
    int Wait(std::chrono::milliseconds timeout);
    std::string Log() const;

  private:
    pid_t pid_ = -1;
    std::string logPath_;
};

struct HttpReply {
    int status = 0;  // 0: no answer
    std::string headers;
    std::string body;
};
// A plain HTTP/1.0 GET on 127.0.0.1.
HttpReply HttpGet(int port, const std::string& pathAndQuery);

std::string UrlEncode(const std::string& text);

// A broker of our own on a free port of 127.0.0.1, with persistence in its folder so a
// subscriber's session survives a restart.
class MosquittoBroker {
  public:
    explicit MosquittoBroker(const std::string& folder, const std::string& extraConfig = {});
    bool Start();
    void Stop(int signal = 15);
    int port() const { return port_; }
    std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
    std::string Log() const { return process_.Log(); }

  private:
    std::string folder_;
    int port_;
    ServerProcess process_;
};

// A Prometheus of our own on a free port of 127.0.0.1, scraping `targets` (ports on 127.0.0.1)
// every second as job `job`; its configuration (written at once) and data in `folder`.
class PrometheusServer {
  public:
    PrometheusServer(const std::string& folder, const std::string& job,
                     const std::vector<int>& targets);
    // True once it listens (within 30 s).
    bool Start();
    const std::string& ConfigPath() const { return config_; }
    // An instant query through its HTTP API: the first sample's value, or -1.
    double Query(const std::string& promql) const;
    std::string Log() const { return process_.Log(); }

  private:
    std::string folder_;
    std::string config_;
    int port_;
    ServerProcess process_;
};

}  // namespace vx::test
