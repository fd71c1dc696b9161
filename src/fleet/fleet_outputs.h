#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/clock.h"
#include "engine/coincidence_events.h"
#include "engine/counter_settings.h"
#include "engine/measurement_events.h"
#include "fleet/alarm_watcher.h"
#include "fleet/counting_watcher.h"
#include "fleet/fleet_options.h"
#include "fleet/metrics_feeder.h"
#include "fleet/metrics_server.h"
#include "fleet/mqtt_link.h"
#include "fleet/mqtt_publisher.h"
#include "session/station_output.h"

namespace vx {

// A usage mistake among the fleet options (a broker option without --mqtt, an unusable number),
// or empty.
std::string FleetUsageError(const FleetOptions& options);

// The broker's address, CA, user and password file of the options (the id and the device are the
// caller's). False, with `error` set, when the URL or the password file cannot be used.
bool BrokerOptions(const FleetOptions& options, MqttOptions* broker, std::string* error);

// The alarms, the broker and the metrics endpoint of one program, the window's or the headless
// run's: listeners of the measurement events, attached after every other listener.
class FleetOutputs final : public StationOutput {
  public:
    // `note` gets the lines a user should see: the broker lost and back, an alarm. It may be
    // called on the MQTT link's thread.
    FleetOutputs(MeasurementBus& bus, const CounterSettings& settings, Clock& clock,
                 std::function<void(const std::string&)> note);
    ~FleetOutputs() override;
    FleetOutputs(const FleetOutputs&) = delete;
    FleetOutputs& operator=(const FleetOutputs&) = delete;

    // Applies the levels (the options over `stored`), reads the password file, binds the metrics
    // address and starts the broker's link, waiting up to `brokerWait` for its first answer;
    // then attaches the listeners. False, with `error` set, when something the options name
    // cannot be used: the program ends with exit code 1. With no wait, a broker that turns out
    // unusable is told through `note`.
    bool Start(const FleetOptions& options, const AlarmLevels& stored,
               const std::string& deviceName, const std::string& version,
               std::chrono::milliseconds brokerWait, std::string* error);

    // After Start: the broker and the metrics get the two tubes' figures from `bus` too. The bus
    // outlives these outputs.
    void AttachTwoTubes(CoincidenceBus& bus);

    AlarmWatcher& alarms() { return alarms_; }
    const AlarmWatcher& alarms() const { return alarms_; }
    void SetLevels(const AlarmLevels& levels) { alarms_.SetLevels(levels); }
    // The levels in force (the options' or the dialog's) into the alarm file at `path`, as the
    // settings are kept at the end; the file is left alone when they are the ones it held.
    bool KeepLevels(const std::string& path, std::string* error);

    // After the engine's batch: the alarm changes it brought go out on the bus.
    void AfterBlocks() override {
        if (alarms_.HasPending()) alarms_.PublishPending(bus_);
        if (counting_.HasPending()) counting_.PublishPending(bus_);
    }

    // Read on the counting thread, once per block.
    void SetCaptureOverruns(std::function<uint64_t()> read);
    void SetLogWriteFailures(std::function<uint64_t()> read);

    // The upload services' backlog in the metrics and the broker's states; after Start.
    void SetUploads(const UploadBacklogSource& source);

    // The broker gets what is queued (at most `timeout`) and "offline"; before the program ends.
    // The messages lost: left undelivered at the end or dropped from a full queue.
    uint64_t Finish(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    const MetricsServer* metrics() const { return metricsServer_.get(); }
    const MqttLink* mqtt() const { return link_.get(); }
    const std::string& id() const { return id_; }

  private:
    MeasurementBus& bus_;
    const CounterSettings& settings_;
    std::function<void(const std::string&)> note_;
    AlarmWatcher alarms_;
    CountingWatcher counting_;
    std::unique_ptr<MqttLink> link_;
    std::unique_ptr<MqttPublisher> publisher_;
    std::unique_ptr<MetricsServer> metricsServer_;
    std::unique_ptr<MetricsFeeder> feeder_;
    std::string id_;
    AlarmLevels kept_;  // what the alarm file holds
    CoincidenceBus* twoTubes_ = nullptr;
    bool attached_ = false;
};

}  // namespace vx
