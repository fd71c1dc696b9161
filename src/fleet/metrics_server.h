#pragma once

#include <mutex>
#include <string>

#include "fleet/metrics_text.h"
#include "fleet/mqtt_url.h"
#include "fleet/seq_cell.h"

struct MHD_Daemon;

namespace vx {

// The /metrics endpoint: libmicrohttpd's own thread answers scrapes from the last snapshot, so a
// scrape never waits on the counting and the counting never waits on a scrape.
class MetricsServer {
  public:
    MetricsServer(std::string device, std::string version);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds HOST:PORT (port 0: one the system chooses) and starts serving. False, with `error`
    // saying why (unknown host, address in use, no permission), when it cannot.
    bool Start(const HostPort& where, std::string* error);
    // After Start: the port and the page's address as bound (numeric, the system's port for 0).
    int port() const { return port_; }
    std::string Url() const;

    void Update(const MetricsSnapshot& snapshot);
    // The upload services' backlog, read at every scrape.
    void SetUploads(UploadBacklogSource source);

    // The page a scrape gets.
    std::string Text() const;

  private:
    const std::string device_;
    const std::string version_;
    // Written after every block, so without a lock: the counting thread never waits on a scrape.
    SeqCell<MetricsSnapshot> snapshot_;
    mutable std::mutex uploadsMutex_;
    UploadBacklogSource uploads_;
    MHD_Daemon* daemon_ = nullptr;
    std::string host_;
    int port_ = 0;
};

}  // namespace vx
