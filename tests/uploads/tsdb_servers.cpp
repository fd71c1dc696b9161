#include "tsdb_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

namespace vx::test {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

}  // namespace

std::string HttpPost(int port, const std::string& target, const std::string& body) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "POST " + target +
                                    " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: "
                                    "application/x-www-form-urlencoded\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                reply.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    const size_t head = reply.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : reply.substr(head + 4);
}

InfluxServer::InfluxServer(const std::string& folder, std::string user, std::string password)
    : folder_(folder),
      user_(std::move(user)),
      password_(std::move(password)),
      port_(FreePort()),
      bindPort_(FreePort()) {}

std::string InfluxServer::Query() const {
    if (user_.empty()) return "/query";
    std::string p = password_;
    for (size_t at; (at = p.find(':')) != std::string::npos;) p.replace(at, 1, "%3A");
    return "/query?u=" + user_ + "&p=" + p;
}

bool InfluxServer::Start() {
    const std::string config = folder_ + "/influxdb.conf";
    std::ofstream(config) << "reporting-disabled = true\n"
                          << "bind-address = \"127.0.0.1:" << bindPort_ << "\"\n"
                          << "[meta]\n  dir = \"" << folder_ << "/meta\"\n"
                          << "[data]\n  dir = \"" << folder_ << "/data\"\n  wal-dir = \"" << folder_
                          << "/wal\"\n"
                          << "[http]\n  bind-address = \"127.0.0.1:" << port_
                          << "\"\n  log-enabled = false\n"
                          << "  auth-enabled = " << (user_.empty() ? "false" : "true") << "\n"
                          << "[monitor]\n  store-enabled = false\n"
                          << "[continuous_queries]\n  enabled = false\n";
    process_ = ServerProcess({"influxd", "run", "-config", config}, folder_ + "/influxd.log");
    if (!WaitForPort(port_, 20s)) return false;
    // The first admin may be made without credentials; after a restart this is refused.
    if (!user_.empty())
        HttpPost(port_, "/query",
                 "q=CREATE%20USER%20%22" + user_ + "%22%20WITH%20PASSWORD%20%27" + password_ +
                     "%27%20WITH%20ALL%20PRIVILEGES");
    return HttpPost(port_, Query(), "q=CREATE%20DATABASE%20geiger").find("error") ==
           std::string::npos;
}

std::vector<StoredPoint> InfluxServer::Points() const {
    const std::string target = Query() + (user_.empty() ? "?" : "&") + "db=geiger&epoch=s";
    const std::string reply = HttpPost(port_, target, "q=SELECT%20counts%20FROM%20radiation");
    std::vector<StoredPoint> points;
    const json j = json::parse(reply, nullptr, false);
    if (j.is_discarded()) return points;
    for (const json& series : j["results"][0].value("series", json::array()))
        for (const json& v : series["values"])
            points.emplace_back(v[0].get<int64_t>(), v[1].get<int64_t>());
    return points;
}

VictoriaServer::VictoriaServer(const std::string& folder) : folder_(folder), port_(FreePort()) {}

bool VictoriaServer::Start() {
    process_ = ServerProcess(
        {"victoria-metrics", "-storageDataPath", folder_ + "/data", "-httpListenAddr",
         "127.0.0.1:" + std::to_string(port_), "-retentionPeriod", "100y", "-loggerLevel", "ERROR"},
        folder_ + "/victoria-metrics.log");
    return WaitForPort(port_, 20s);
}

std::vector<StoredPoint> VictoriaServer::Points() const {
    // Written points are searchable once flushed.
    HttpGet(port_, "/internal/force_flush");
    const std::string reply = HttpPost(port_, "/api/v1/export", "match[]=radiation_counts&start=0");
    std::vector<StoredPoint> points;
    size_t at = 0;
    while (at < reply.size()) {
        size_t end = reply.find('\n', at);
        if (end == std::string::npos) end = reply.size();
        const json j = json::parse(reply.substr(at, end - at), nullptr, false);
        at = end + 1;
        if (j.is_discarded() || !j.contains("values")) continue;
        for (size_t i = 0; i < j["values"].size(); ++i)
            points.emplace_back(j["timestamps"][i].get<int64_t>() / 1000,
                                static_cast<int64_t>(j["values"][i].get<double>()));
    }
    std::sort(points.begin(), points.end());
    return points;
}

}  // namespace vx::test
