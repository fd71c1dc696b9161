#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace vx::test {

// How long a test waits for something the broker should bring: long, because a loaded CI machine
// is slow, and a wait for a condition ends as soon as it holds.
inline constexpr std::chrono::seconds kPatience{30};

struct Received {
    std::string topic;
    std::string payload;
    bool retained = false;
};

// A client of the test's own broker that records what arrives on `filter` (QoS 1). With a fixed
// `clientId` and `persistent`, its session outlives a broker restart, so nothing published
// meanwhile is missed.
class Subscriber {
  public:
    Subscriber(int port, std::string filter, std::string clientId = {}, bool persistent = false,
               const std::string& user = {}, const std::string& password = {});
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    bool WaitSubscribed(std::chrono::milliseconds timeout);
    // Waits until `done` holds for what has arrived; false at the timeout.
    bool WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                 std::chrono::milliseconds timeout);
    std::vector<Received> Messages() const;
    std::vector<std::string> PayloadsOn(const std::string& topic) const;

    // One message published by this client (QoS 1), waited for.
    bool Publish(const std::string& topic, const std::string& payload, bool retain = false);

  private:
    static void OnConnect(mosquitto*, void*, int);
    static void OnSubscribe(mosquitto*, void*, int, int, const int*);
    static void OnMessage(mosquitto*, void*, const mosquitto_message*);
    static void OnPublish(mosquitto*, void*, int);

    std::string filter_;
    mosquitto* mosq_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> messages_;
    bool subscribed_ = false;
    int published_ = 0;
};

}  // namespace vx::test
