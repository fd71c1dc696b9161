#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "uploads/outbox_store.h"
#include "uploads/reply_class.h"
#include "uploads/retry_delay.h"
#include "uploads/upload_config.h"
#include "uploads/upload_secrets.h"

namespace vx {

// What a service's sender tells the metrics, the broker and the window.
struct SenderStatus {
    std::string service;
    size_t pending = 0;            // entries in its outbox
    uint64_t dropped = 0;          // entries lost: a full outbox, a reading the service refused
    uint64_t delivered = 0;        // requests delivered by this run
    int64_t lastDeliveredUtc = 0;  // 0: never (kept in the outbox across runs)
    std::string lastError;         // redacted; empty after a delivery
    bool stopped = false;          // a permanent error: nothing is sent until the next run
};

struct SenderSetup {
    std::string outboxPath;
    std::string software;   // "Vextrion 1.05", in sensor.community's body
    std::string userAgent;  // "Vextrion/1.05"
    std::string counterId;  // the InfluxDB tag
    RetryPolicy retry;
    long timeoutSeconds = 30;
    bool keepGap = true;  // the service's pause between requests (tests leave it out)
    // UTC seconds now: what a live-only service's readings are aged by.
    std::function<int64_t()> nowUtc;
};

// One service: its outbox and two threads, one that fills it and one that empties it. Entries
// come from the counting thread through Add, which only queues in memory; the keeper commits
// them to the outbox at once, even while a request is in flight, and the sender sends the
// oldest first.
class ServiceSender {
  public:
    // `note` gets the lines a user should see (redacted), on the sender's thread; `stopped`
    // is called there once when a permanent error stops the service.
    ServiceSender(ServiceConfig config, SenderSetup setup,
                  std::function<void(const std::string&)> note,
                  std::function<void(const std::string& service, const std::string& text)> stopped);
    ~ServiceSender();
    ServiceSender(const ServiceSender&) = delete;
    ServiceSender& operator=(const ServiceSender&) = delete;

    // Opens the outbox and starts the thread; false with `error` (redacted).
    bool Start(std::string* error);
    void Add(OutboxEntry entry);
    // Everything queued goes into the outbox; then sending goes on until the outbox is empty or
    // `timeout` has passed, and the thread ends.
    void Finish(std::chrono::milliseconds timeout) {
        BeginFinish(std::chrono::steady_clock::now() + timeout);
        Join();
    }
    // Finish in two halves, so several senders finish side by side. A request still in flight
    // at the deadline is cut (its entries stay in the outbox).
    void BeginFinish(std::chrono::steady_clock::time_point deadline);
    void Join();

    SenderStatus Status() const;
    // Another request went to the service just now (the window's Test): the pause between
    // requests counts from it.
    void HoldOff();
    const ServiceConfig& config() const { return config_; }
    const Redactor& redactor() const { return redactor_; }

  private:
    using SteadyTime = std::chrono::steady_clock::time_point;
    void Keep();  // the keeper thread: the queue into the outbox
    void Run();   // the sending thread
    // One request if one is due; false when there is nothing to send now.
    bool SendOnce(std::unique_lock<std::mutex>& lock);
    bool TakeReadings(std::vector<OutboxEntry>& rows, std::vector<Reading>& readings,
                      std::vector<int64_t>& stale, std::vector<int64_t>& ids);
    void Note(const std::string& text);

    ServiceConfig config_;
    SenderSetup setup_;
    Redactor redactor_;
    std::function<void(const std::string&)> note_;
    std::function<void(const std::string&, const std::string&)> stopped_;
    std::unique_ptr<OutboxStore> keepStore_;  // the keeper's connection
    std::unique_ptr<OutboxStore> store_;      // the sender's
    std::mt19937 random_;

    mutable std::mutex mutex_;
    std::condition_variable keepWake_;  // the keeper: new entries, or the end
    std::condition_variable wake_;      // the sender: entries kept, or the end
    std::vector<OutboxEntry> queue_;
    bool finishing_ = false;
    SteadyTime deadline_{};
    SteadyTime nextAttempt_{};
    SteadyTime lastRequest_{};
    int failures_ = 0;
    SenderStatus status_;
    bool keeperDone_ = false;
    bool senderDone_ = false;
    std::condition_variable doneWake_;  // Join: the sending thread has ended
    std::atomic<bool> cancel_{false};   // the request in flight ends within a second
    std::thread keeper_;
    std::thread thread_;
};

}  // namespace vx
