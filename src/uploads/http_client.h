#pragma once

#include <atomic>
#include <string>

#include "uploads/reply_class.h"
#include "uploads/service_requests.h"

namespace vx {

// One libcurl handle, for one sender thread: HTTP and HTTPS only, the system's CA store, no
// redirects followed, bounded waits. The library must be loaded (LoadCurl).
class HttpClient {
  public:
    // `userAgent`: "Vextrion/<version>". A request ends within a second of `cancel` being set.
    explicit HttpClient(const std::string& userAgent, long timeoutSeconds = 30,
                        const std::atomic<bool>* cancel = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpAnswer Perform(const HttpRequest& request);

  private:
    void* curl_ = nullptr;
    std::string userAgent_;
    long timeoutSeconds_;
    const std::atomic<bool>* cancel_;
};

}  // namespace vx
