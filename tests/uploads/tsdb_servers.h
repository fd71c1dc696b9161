#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "servers.h"

namespace vx::test {

// A point as a database gives it back: its time (UTC seconds) and its counts.
using StoredPoint = std::pair<int64_t, int64_t>;

// A real InfluxDB 1.x (Debian's influxd) of our own: data in `folder`, HTTP on a free loopback
// port, a database "geiger" made at the first start. Stop and Start again keep the data. With a
// `user`, authentication is on and the user is its admin (made at the first start); the
// password is URL-safe but for ":".
class InfluxServer {
  public:
    explicit InfluxServer(const std::string& folder, std::string user = {},
                          std::string password = {});
    bool Start();
    void Stop(int signal = 15) { process_.Stop(signal); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    // Every point of "radiation", oldest first (empty on a failed query).
    std::vector<StoredPoint> Points() const;
    std::string Log() const { return process_.Log(); }

  private:
    // "/query", with the admin's credentials when authentication is on.
    std::string Query() const;

    std::string folder_;
    std::string user_, password_;
    int port_, bindPort_;
    ServerProcess process_;
};

// A real VictoriaMetrics of our own, taking the line protocol at /write. Started without
// deduplication, so a point written twice is kept twice and shows.
class VictoriaServer {
  public:
    explicit VictoriaServer(const std::string& folder);
    bool Start();
    void Stop(int signal = 15) { process_.Stop(signal); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Every sample of radiation_counts, oldest first.
    std::vector<StoredPoint> Points() const;
    std::string Log() const { return process_.Log(); }

  private:
    std::string folder_;
    int port_;
    ServerProcess process_;
};

// A POST of `body` on 127.0.0.1 (HTTP/1.0); the reply's body, empty when none came.
std::string HttpPost(int port, const std::string& target, const std::string& body);

}  // namespace vx::test
