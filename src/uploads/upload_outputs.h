#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/measurement_events.h"
#include "fleet/upload_backlog.h"
#include "session/station_output.h"
#include "uploads/service_sender.h"
#include "uploads/service_test.h"
#include "uploads/upload_config.h"

namespace vx {

// "uploads.ini" in the settings file's folder: read by default when it exists.
std::string DefaultUploadsPath(const std::string& settingsFilePath);
// "<settings file without .ini>-outbox-<service>.sqlite": one outbox per counter and service.
std::string OutboxPath(const std::string& settingsFilePath, const std::string& service);

// The counter's name in the points: --id reduced, or the host name and the device tag.
std::string UploadCounterId(const std::string& idOption, const std::string& deviceName);

// The uploads of one program, the window's or the headless run's: a listener of the measurement
// events that hands every closed minute, alarm, counting check, start and stop to the senders
// (memory only, on the counting thread) and tells of a stopped service on the bus.
class UploadOutputs final : public MeasurementListener, public StationOutput {
  public:
    // `note` gets the lines a user should see (redacted); it is called on the senders' threads.
    UploadOutputs(MeasurementBus& bus, Clock& clock, std::function<void(const std::string&)> note);
    ~UploadOutputs() override;
    UploadOutputs(const UploadOutputs&) = delete;
    UploadOutputs& operator=(const UploadOutputs&) = delete;

    // Loads the libraries, opens every service's outbox and starts its sender, then attaches.
    // False with `error` (redacted) when something cannot be used.
    bool Start(const UploadConfig& config, const std::string& settingsFilePath,
               const std::string& counterId, const std::string& version, std::string* error,
               const RetryPolicy& retry = {});

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnMinuteClosed(const MinuteClosed& e) override;
    void OnMeasurementStopped(const MeasurementStopped& e) override;
    void OnAlarm(const AlarmRaised& e) override;
    void OnCountingChecked(const CountingChecked& e) override;

    // After the engine's batch, on the counting thread: a stopped service's event goes out.
    void AfterBlocks() override;
    // Senders deliver what they can within `timeout`, then end; before the program ends. What
    // still waits is told through `note`.
    void Finish(std::chrono::milliseconds timeout);

    bool active() const { return !senders_.empty(); }
    // What the window reads and asks, from its GUI thread; each returns at once. Services in
    // the file's order; Statuses() is read under each sender's lock.
    std::vector<SenderStatus> Statuses() const;
    // The Test of service `index`: one real request made of the newest minute (the webhook: a
    // test event), on a thread of its own; its answer comes in TestOf. A sender that waits
    // between requests (radmon) waits so after a Test too.
    void StartTest(size_t index);
    TestAnswer TestOf(size_t index) const;
    // The same for the metrics and the broker's state.
    std::vector<UploadBacklog> Backlog() const;
    // Every secret of every service, for a message that names several.
    std::string Redact(std::string text) const;

  private:
    void ToEvents(const std::string& eventJson, int64_t timeUtc, bool isMinute);

    MeasurementBus& bus_;
    Clock& clock_;
    std::function<void(const std::string&)> note_;
    std::vector<std::unique_ptr<ServiceSender>> senders_;
    std::vector<std::unique_ptr<ServiceTest>> tests_;  // one a sender
    std::string software_;
    std::string counterId_;
    mutable std::mutex minuteMutex_;
    std::optional<UploadMinute> newestMinute_;  // what a Test sends
    mutable std::mutex stoppedMutex_;
    std::vector<UploadStopped> stopped_;
    bool attached_ = false;
    bool finished_ = false;
};

}  // namespace vx
