#include "servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace vx::test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// Binding to port 0 makes the kernel choose a free port, which getsockname reads back. The result
// is 0 when the bind fails.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ::close(fd);
    return port;
}

SilentPort::SilentPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t n = sizeof a;
    // On failure port_ stays 0, and the destructor still closes the listener if it was opened.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return;
    port_ = ntohs(a.sin_port);
    // A backlog of 0 still queues one connection or two: fill it, never accept.
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because a connect that the full queue cannot take would otherwise hold up
        // the constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in to = Loopback(port_);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        fillers_.push_back(fd);
    }
    // Lets the kernel finish the handshakes it will take, so that the queue is full before a test
    // uses the port.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

SilentPort::~SilentPort() {
    for (const int fd : fillers_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

bool WaitForPort(int port, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // A fresh socket for each attempt, as one whose connect failed cannot portably be used
        // again. The successful connection is closed at once: the server sees a client that sends
        // nothing.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(port);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::string& logPath)
    : logPath_(logPath) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Read before the fork. If the test dies before the child has asked for its death signal, that
    // signal never comes; getppid() then differs from this value and the child exits by itself.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        // Appending keeps the log of an earlier run when a server is restarted on the same path.
        // The descriptor itself closes at exec, while its dup2 copies stay open as stdout and
        // stderr.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
}

ServerProcess::ServerProcess(ServerProcess&& other) noexcept
    : pid_(other.pid_), logPath_(std::move(other.logPath_)) {
    // Leaves one owner, so the child is not signalled or reaped twice.
    other.pid_ = -1;
}

ServerProcess& ServerProcess::operator=(ServerProcess&& other) noexcept {
    if (this != &other) {
        // Ends the child held so far, which would otherwise run on with no owner. In `process_ =
        // ServerProcess(...)` the new program is forked before this line runs, so a restart on the
        // same port needs an explicit Stop() first.
        Stop();
        pid_ = other.pid_;
        logPath_ = std::move(other.logPath_);
        other.pid_ = -1;
    }
    return *this;
}

void ServerProcess::Signal(int signal) const {
    // The guard matters: kill() with -1 would signal all processes it may reach, and with 0 the
    // test's own group.
    if (pid_ > 0) ::kill(pid_, signal);
}

int ServerProcess::Wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // Asked before the clock is checked, so a child that has already ended gives its status
        // even with a timeout of zero.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    // Follows the shell's convention: exit(3) gives 3, death by SIGTERM (15) gives 128 + 15 = 143.
    // A program that could not be executed gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ServerProcess::Stop(int signal, std::chrono::milliseconds grace) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    return Wait(grace);
}

std::string ServerProcess::Log() const {
    std::ifstream in(logPath_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

HttpReply HttpGet(int port, const std::string& pathAndQuery) {
    HttpReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Limits each recv to 10 s, not the whole reply.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return reply;
    }
    // HTTP/1.0 with "Connection: close" lets the end of the stream mark the end of the body, so
    // the read loop needs no length or chunk handling.
    const std::string request =
        "GET " + pathAndQuery + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return reply;
    }
    std::string all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t split = all.find("\r\n\r\n");
    if (all.compare(0, 5, "HTTP/") != 0 || split == std::string::npos) return reply;
    reply.headers = all.substr(0, split);
    reply.body = all.substr(split + 4);
    // In "HTTP/1.0 200 OK" the first space is at 8, so atoi starts at 9 and stops after 200.
    reply.status = std::atoi(all.c_str() + all.find(' ') + 1);
    return reply;
}

std::string UrlEncode(const std::string& text) {
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and a byte such as 0xC3 must
    // print as two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for '%', two digits and the terminating zero: '{' (0x7B) becomes "%7B".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The port is chosen once per object, so a broker started again comes back where its clients look
// for it.
MosquittoBroker::MosquittoBroker(const std::string& folder, const std::string& extraConfig)
    : folder_(folder), port_(FreePort()) {
    const passwd* pw = ::getpwuid(::getuid());
    std::ofstream conf(folder_ + "/mosquitto.conf");
    conf << "listener " << port_ << " 127.0.0.1\n"
         << "allow_anonymous true\n"
         << "persistence true\n"
         << "persistence_location " << folder_
         << "/\n"
         // Run as root it would become the user "mosquitto", who cannot read the test's folder.
         << "user " << (pw ? pw->pw_name : "root") << "\n"
         << "log_dest stderr\n"
         << "log_type error\nlog_type warning\nlog_type notice\n"
         << extraConfig;
}

bool MosquittoBroker::Start() {
    // The absolute path goes first because /usr/sbin is often not on an ordinary user's PATH;
    // without an executable there, execvp searches PATH.
    for (const char* dir : {"/usr/sbin/mosquitto", "mosquitto"}) {
        if (std::string(dir).front() == '/' && ::access(dir, X_OK) != 0) continue;
        process_ = ServerProcess({dir, "-c", folder_ + "/mosquitto.conf"}, folder_ + "/broker.log");
        break;
    }
    return WaitForPort(port_, std::chrono::seconds(10));
}

void MosquittoBroker::Stop(int signal) {
    process_.Stop(signal);
}

PrometheusServer::PrometheusServer(const std::string& folder, const std::string& job,
                                   const std::vector<int>& targets)
    : folder_(folder), config_(folder + "/prometheus.yml"), port_(FreePort()) {
    std::ofstream config(config_);
    config << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
           << "scrape_configs:\n  - job_name: " << job
           << "\n    static_configs:\n      - targets: [";
    for (size_t i = 0; i < targets.size(); ++i)
        config << (i ? ", " : "") << "'127.0.0.1:" << targets[i] << "'";
    config << "]\n";
}

bool PrometheusServer::Start() {
    process_ = ServerProcess(
        {"prometheus", "--config.file=" + config_, "--storage.tsdb.path=" + folder_ + "/tsdb",
         "--web.listen-address=127.0.0.1:" + std::to_string(port_)},
        folder_ + "/prometheus.log");
    return WaitForPort(port_, std::chrono::seconds(30));
}

double PrometheusServer::Query(const std::string& promql) const {
    const HttpReply reply = HttpGet(port_, "/api/v1/query?query=" + UrlEncode(promql));
    if (reply.status != 200) return -1;
    // With exceptions turned off, a body that is not JSON comes back as a discarded value and ends
    // as -1.
    const nlohmann::json j = nlohmann::json::parse(reply.body, nullptr, false);
    if (j.is_discarded() || j["status"] != "success" || j["data"]["result"].empty()) return -1;
    // A sample is a pair of time and value, and Prometheus sends the value as a string, hence
    // stod.
    return std::stod(j["data"]["result"][0]["value"][1].get<std::string>());
}

}  // namespace vx::test
