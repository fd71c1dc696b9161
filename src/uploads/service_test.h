#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "uploads/reply_class.h"
#include "uploads/service_requests.h"
#include "uploads/upload_item.h"
#include "uploads/upload_secrets.h"

namespace vx {

// What the window's Test shows of one service.
struct TestAnswer {
    enum class State { None, Running, Done };
    State state = State::None;
    Outcome outcome = Outcome::Retry;
    std::string text;  // redacted: "delivered: OK", "permanent: wrong user or password", ...
};

// The request a Test sends: the newest closed minute as the service's one reading, or for the
// webhook `eventJson`; nothing when no minute has closed yet.
std::optional<HttpRequest> TestRequest(const ServiceConfig& service,
                                       const std::optional<UploadMinute>& newestMinute,
                                       const std::string& eventJson, const std::string& software,
                                       const std::string& counterId);

// The webhook's Test: an "upload" event of state "test", as one line without its end.
std::string TestEventJson(const std::string& service, const LocalTime& time);

// One Test at a time of one service: a real request on a thread of its own, read as the sender
// reads a reply. Nothing of it touches the outbox. Every call returns at once but the last:
// going, the object cancels a request in flight (within a second) and waits for its thread.
class ServiceTest {
  public:
    ServiceTest(ServiceKind kind, Redactor redactor, std::string userAgent,
                long timeoutSeconds = 30);
    ~ServiceTest();
    ServiceTest(const ServiceTest&) = delete;
    ServiceTest& operator=(const ServiceTest&) = delete;

    // False while the previous one runs. `done` is called on the test's thread at its end.
    bool Start(HttpRequest request, std::function<void()> done = {});
    // A Test that cannot be made: shown as its answer at once.
    void Refuse(const std::string& why);
    TestAnswer Answer() const;

  private:
    void Run(HttpRequest request, std::function<void()> done);

    ServiceKind kind_;
    Redactor redactor_;
    std::string userAgent_;
    long timeoutSeconds_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    TestAnswer answer_;
    std::thread thread_;
};

}  // namespace vx
