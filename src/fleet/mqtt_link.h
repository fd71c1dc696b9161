#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fleet/line_budget.h"
#include "fleet/mqtt_payloads.h"
#include "fleet/mqtt_url.h"
#include "fleet/outbox.h"

struct mosquitto;
struct mosquitto_message;

namespace vx {

struct MqttOptions {
    MqttUrl url;
    std::string caFile;    // mqtts: the CA that signed the broker's certificate
    std::string user;      // empty: none
    std::string password;  // read from --mqtt-password-file; never shown
    std::string id;        // reduced to [a-z0-9_]
    std::string deviceName;
    std::string version;
    // Home Assistant discovery, and the state and availability retained; off, the link leaves
    // nothing on the broker (a replay that was not asked to announce itself).
    bool announce = true;
    // Only clears the retained messages of this id (`--mqtt-forget`), then waits to be finished.
    bool forget = false;
    bool twoTubes = false;  // --coincidence: the tubes' sensors are announced too
    bool spectrum = false;  // a gamma probe's spectrum: its own sensors instead of the meter's
    // A day of minutes is 1440 states; three days of them, and the events beside them.
    size_t stateCapacity = 3 * 1440;
    size_t eventCapacity = 20000;
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds maxRetry{30000};
};

struct MqttStats {
    bool connected = false;
    size_t queued = 0;
    uint64_t dropped = 0;
    uint64_t delivered = 0;
};

// The connection to one broker, on a thread of its own: the counting thread only queues. States
// and events wait in bounded queues until the broker acknowledges them (QoS 1), so a broker that
// goes away and returns gets them all, in order; discovery configs and "online" go out at every
// connect and whenever Home Assistant says it is online again.
class MqttLink {
  public:
    // `note` gets one line per change of the connection, on the link's thread.
    MqttLink(MqttOptions options, std::function<void(const std::string&)> note);
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Starts the thread and waits up to `wait` for the broker's first answer. False, with
    // `error` set, when the broker cannot be used at all: an unknown host, a CA file or
    // certificate that fails, a user or password it refuses. A broker that does not answer yet
    // is no error: the link keeps trying. With no wait (the window) only a CA file that cannot
    // be read is an error here; the rest is told through `note` when it is known.
    bool Start(std::chrono::milliseconds wait, std::string* error);

    void PublishState(std::string payload);
    void PublishEvent(std::string payload);
    // The payload is made on the link's thread, when the message is first sent.
    void PublishState(Outbox::Maker make);
    void PublishEvent(Outbox::Maker make);

    // Waits until the broker has every queued message (at most `timeout`; a broker that is
    // away is tried every 0.5 s meanwhile), says "offline" and disconnects. The number of
    // messages left undelivered, also told through `note`.
    size_t Finish(std::chrono::milliseconds timeout);

    // With `forget`: waits until the broker has every retained message of the id cleared.
    bool WaitCleared(std::chrono::milliseconds timeout);

    MqttStats Stats() const;
    const FleetTopics& topics() const { return topics_; }

  private:
    enum class Phase { Idle, Connecting, Connected };
    enum class Outcome { None, Connected, Fatal };

    void Run();
    bool Connect();
    void Drop();
    void SendPending();
    void Announce();
    void AnnounceSoon();
    void ClearRetained();
    void Lost(const std::string& why, int rc);
    void SayLimited(const std::string& line);
    void TellHeldLines();
    void Wake();
    template <typename Payload>
    void Queue(Outbox& box, Payload payload);
    void Say(const std::string& line);
    std::string Where() const;

    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

    const MqttOptions options_;
    const FleetTopics topics_;
    const std::vector<MqttMessage> configs_;
    std::function<void(const std::string&)> note_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Outbox states_;
    Outbox events_;
    struct InFlight {
        int mid;
        Outbox* box;
        uint64_t seq;
    };
    std::vector<InFlight> inFlight_;
    int offlineMid_ = -1;
    bool offlineAcked_ = false;
    std::vector<int> clearing_;  // the retained messages `forget` clears, not yet acknowledged
    bool cleared_ = false;
    uint64_t delivered_ = 0;
    Outcome outcome_ = Outcome::None;
    std::string fatalError_;
    bool finishing_ = false;
    bool stop_ = false;

    // Only the link's thread touches these.
    mosquitto* mosq_ = nullptr;
    Phase phase_ = Phase::Idle;
    std::chrono::milliseconds retry_;
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::chrono::steady_clock::time_point lastAttempt_{};
    std::chrono::steady_clock::time_point connectDeadline_{};
    std::chrono::steady_clock::time_point connectedAt_{};
    std::chrono::steady_clock::time_point lastAnnounce_{};
    bool announcePending_ = false;
    int protocol_;  // MQTT 5 unless the broker speaks only 3.1.1
    bool everConnected_ = false;
    bool failureTold_ = false;
    bool takeoverTold_ = false;
    int shortLinks_ = 0;  // links in a row the broker closed soon after the connect
    LineBudget lines_;
    uint64_t droppedTold_ = 0;

    std::atomic<bool> connected_{false};
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace vx
