/*
 * Sends one trial request to a service on a background thread and holds the answer for the caller
 * to poll. TestRequest builds the request with the same builders as the real uploads,
 * ServiceTest::Start launches Run, and Run classifies the reply and stores it as Done. mutex_
 * guards answer_, whose Running state admits one test at a time.
 */
#include "uploads/service_test.h"

#include <nlohmann/json.hpp>

#include "outputs/json_line.h"
#include "uploads/http_client.h"

namespace vx {

std::optional<HttpRequest> TestRequest(const ServiceConfig& service,
                                       const std::optional<UploadMinute>& newestMinute,
                                       const std::string& eventJson, const std::string& software,
                                       const std::string& counterId) {
    if (service.kind == ServiceKind::Webhook) return EventRequest(service, eventJson);
    // A reading needs at least one counted minute; nullopt says there is none to send yet.
    if (!newestMinute) return std::nullopt;
    OutboxEntry entry;
    entry.minute = *newestMinute;
    entry.timeUtc = newestMinute->endUtc;
    // The range 0 to 0 makes a reading of this single minute, whatever interval the service is set
    // to.
    return ReadingsRequest(service, {ReadingOf({entry}, 0, 0)}, software, counterId);
}

std::string TestEventJson(const std::string& service, const LocalTime& time) {
    // The fields of the program's other events, so a home script reads it as one of them.
    nlohmann::ordered_json j = JsonEvent("upload", time);
    j["service"] = service;
    j["state"] = "test";
    j["text"] = "a test from the Vextrion window";
    std::string line = JsonLine(j);
    line.pop_back();
    return line;
}

ServiceTest::ServiceTest(ServiceKind kind, Redactor redactor, std::string userAgent,
                         long timeoutSeconds)
    : kind_(kind),
      redactor_(std::move(redactor)),
      userAgent_(std::move(userAgent)),
      timeoutSeconds_(timeoutSeconds) {}

ServiceTest::~ServiceTest() {
    // Set before the join, so a request in flight is cut and not waited out to its timeout.
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

bool ServiceTest::Start(HttpRequest request, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        if (answer_.state == TestAnswer::State::Running) return false;
        answer_ = {TestAnswer::State::Running, Outcome::Retry, "sending..."};
    }
    // The previous one has ended: only its thread is left to join.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread(
        [this, request = std::move(request), done = std::move(done)] { Run(request, done); });
    return true;
}

void ServiceTest::Refuse(const std::string& why) {
    std::lock_guard lock(mutex_);
    // A running test keeps its state; Run will store the answer.
    if (answer_.state == TestAnswer::State::Running) return;
    answer_ = {TestAnswer::State::Done, Outcome::Retry, redactor_.Redact(why)};
}

TestAnswer ServiceTest::Answer() const {
    std::lock_guard lock(mutex_);
    return answer_;
}

void ServiceTest::Run(HttpRequest request, std::function<void()> done) {
    Verdict verdict;
    {
        HttpClient client(userAgent_, timeoutSeconds_, &cancel_);
        verdict = ClassifyReply(kind_, client.Perform(request));
    }
    const std::string text =
        redactor_.Redact(std::string(OutcomeName(verdict.outcome)) + ": " + verdict.reason);
    {
        std::lock_guard lock(mutex_);
        answer_ = {TestAnswer::State::Done, verdict.outcome, text};
    }
    // Called after the answer is stored and the lock released, so done may call Answer(). It must
    // not call Start, which would join this very thread.
    if (done) done();
}

}  // namespace vx
