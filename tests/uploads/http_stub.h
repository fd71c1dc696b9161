#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx::test {

struct StubRequest {
    std::string method;
    std::string target;                // path and query, as sent
    std::vector<std::string> headers;  // "Name: value" as sent
    std::string body;
    std::string Header(const std::string& name) const;  // its value; case of the name ignored
};

struct StubReply {
    int status = 200;
    std::string body;
    // Held this long before the reply: a server that is slow, or a kill in mid-request.
    std::chrono::milliseconds delay{0};
};

// An HTTP/1.1 server on a free port of 127.0.0.1 answering as a service does: every request is
// kept and answered by `answer` (one connection at a time, closed after each reply). Stops by
// itself when the object goes.
class HttpStub {
  public:
    explicit HttpStub(std::function<StubReply(const StubRequest&)> answer);
    ~HttpStub();
    HttpStub(const HttpStub&) = delete;
    HttpStub& operator=(const HttpStub&) = delete;

    int port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<StubRequest> Requests() const;
    void SetAnswer(std::function<StubReply(const StubRequest&)> answer);
    // Waits until `count` requests have come (false after `timeout`).
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

  private:
    void Serve();
    void Handle(int fd);

    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::function<StubReply(const StubRequest&)> answer_;
    std::vector<StubRequest> requests_;
    std::thread thread_;
};

}  // namespace vx::test
