#include "fleet/mqtt_link.h"

#include "fleet/fleet_libraries.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "settings/settings_file_io.h"

namespace vx {

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr size_t kWindow = 32;  // messages in flight at once
constexpr int kQos = 1;
// A CA bundle of the whole system is a few hundred KB.
constexpr size_t kMaxCaFileBytes = 16u << 20;
constexpr auto kOfflineWait = std::chrono::seconds(2);
// A broker that takes longer than this to answer a connect is tried again later.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// At the end a broker that is away is tried often, each attempt given up sooner, until the
// queue is delivered or the time for the end is over.
constexpr auto kFinishRetry = std::chrono::milliseconds(500);
constexpr auto kFinishConnectTimeout = std::chrono::seconds(2);
// Home Assistant saying "online" again and again gets the configs once in this time.
constexpr auto kAnnounceGap = std::chrono::seconds(5);
// A connection that held this long was a good one: the next loss starts the back-off afresh.
// One that did not (a broker that drops every link, a second run with the same id) backs off.
constexpr auto kSteadyLink = std::chrono::seconds(20);
// Links the broker closes this soon after the connect, twice in a row: most likely another client
// connects under the same client id (MQTT 5 brokers may also say so outright).
constexpr auto kShortLink = std::chrono::seconds(10);
constexpr int kShortLinksTold = 2;
// The broker sends us nothing bigger (MQTT 5): a huge message on homeassistant/status never
// reaches our memory.
constexpr int kMaxIncomingPacket = 4096;

std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    if (rc == MOSQ_ERR_TLS)
        return "the TLS handshake failed: is the broker's certificate signed by the CA given "
               "with --mqtt-ca, and made out to the host in --mqtt?";
    return Mosquitto().mosquitto_strerror(rc);
}

}  // namespace

MqttLink::MqttLink(MqttOptions options, std::function<void(const std::string&)> note)
    : options_(std::move(options)),
      topics_(TopicsFor(options_.id)),
      configs_(options_.spectrum
                   ? SpectrumDiscoveryConfigs(options_.id, options_.deviceName, options_.version)
                   : DiscoveryConfigs(options_.id, options_.deviceName, options_.version,
                                      options_.twoTubes)),
      note_(std::move(note)),
      states_(options_.stateCapacity),
      events_(options_.eventCapacity),
      retry_(options_.firstRetry),
      protocol_(MQTT_PROTOCOL_V5) {}

MqttLink::~MqttLink() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    Wake();
    if (thread_.joinable()) thread_.join();
    Drop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string MqttLink::Where() const {
    const bool v6 = options_.url.host.find(':') != std::string::npos;
    return std::string(options_.url.tls ? "mqtts://" : "mqtt://") + (v6 ? "[" : "") +
           options_.url.host + (v6 ? "]" : "") + ":" + std::to_string(options_.url.port);
}

void MqttLink::Say(const std::string& line) {
    if (note_) note_("MQTT: " + line);
}

void MqttLink::SayLimited(const std::string& line) {
    const uint64_t held = lines_.held;
    if (!SpendLine(lines_, std::chrono::steady_clock::now())) return;
    lines_.held = 0;
    Say(held > 0 ? line + " (" + std::to_string(held) + " such lines left out before this)" : line);
}

void MqttLink::TellHeldLines() {
    const uint64_t held = TakeHeldLines(lines_, std::chrono::steady_clock::now());
    if (held == 0) return;
    Say(std::to_string(held) + " more changes of the link to " + Where() +
        " in the last minute not shown; it is " +
        (phase_ == Phase::Connected ? "up now" : "away now, and tried again"));
}

bool MqttLink::Start(std::chrono::milliseconds wait, std::string* error) {
    if (!LoadMosquitto(error)) {
        *error = "--mqtt: " + *error;
        return false;
    }
    // Without a wait the host is looked up on the link's thread, where a slow name server
    // holds up nobody.
    if (wait.count() > 0) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int gai = ::getaddrinfo(options_.url.host.c_str(), nullptr, &hints, &found);
        if (gai != 0) {
            *error = "MQTT broker " + Where() + ": unknown host \"" + options_.url.host + "\" (" +
                     ::gai_strerror(gai) + ")";
            return false;
        }
        ::freeaddrinfo(found);
    }
    // The library opens the CA file itself, blocking: a FIFO or a device there would hold the
    // link's thread, and with it the end of the program, for ever.
    if (!options_.caFile.empty()) {
        const SmallFile ca = ReadSmallFile(options_.caFile, kMaxCaFileBytes);
        if (!ca.bytes) {
            *error = "MQTT CA file \"" + options_.caFile +
                     "\": " + (ca.missing ? std::strerror(ENOENT) : ca.reason);
            return false;
        }
    }
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        *error = std::string("MQTT: no event descriptor: ") + std::strerror(errno);
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    if (wait.count() == 0) return true;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [this] { return outcome_ != Outcome::None; });
    if (outcome_ == Outcome::Fatal) {
        *error = fatalError_;
        stop_ = true;
        lock.unlock();
        Wake();
        thread_.join();
        return false;
    }
    return true;
}

void MqttLink::Wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// The link's thread wakes for a message only when nothing is in flight: otherwise the next
// acknowledgement wakes it, and it sends what has come meanwhile in one go.
template <typename Payload>
void MqttLink::Queue(Outbox& box, Payload payload) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        box.Push(std::move(payload));
        wake = inFlight_.empty();
    }
    if (wake) Wake();
}

void MqttLink::PublishState(std::string payload) {
    Queue(states_, std::move(payload));
}

void MqttLink::PublishEvent(std::string payload) {
    Queue(events_, std::move(payload));
}

void MqttLink::PublishState(Outbox::Maker make) {
    Queue(states_, std::move(make));
}

void MqttLink::PublishEvent(Outbox::Maker make) {
    Queue(events_, std::move(make));
}

MqttStats MqttLink::Stats() const {
    std::lock_guard lock(mutex_);
    return {connected_.load(), states_.size() + events_.size(),
            states_.dropped() + events_.dropped(), delivered_};
}

size_t MqttLink::Finish(std::chrono::milliseconds timeout) {
    if (!thread_.joinable()) return 0;
    std::unique_lock lock(mutex_);
    finishing_ = true;
    lock.unlock();
    Wake();
    lock.lock();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    changed_.wait_until(lock, deadline, [this] { return states_.empty() && events_.empty(); });
    const size_t left = states_.size() + events_.size();
    // "offline" goes out only from a link that is up; the thread sends it once the queues are
    // empty, and then disconnects.
    if (left == 0)
        changed_.wait_until(lock, std::chrono::steady_clock::now() + kOfflineWait,
                            [this] { return offlineAcked_ || !connected_.load(); });
    stop_ = true;
    lock.unlock();
    Wake();
    thread_.join();
    const uint64_t dropped = Stats().dropped;
    if (left > 0)
        Say(std::to_string(left) + " messages could not be delivered to " + Where() +
            " before the end" +
            (dropped > 0 ? " (and " + std::to_string(dropped) + " were dropped from a full queue)"
                         : std::string()));
    else if (dropped > 0)
        Say(std::to_string(dropped) + " messages were dropped from a full queue before " + Where() +
            " took them");
    return left;
}

void MqttLink::Drop() {
    if (!mosq_) return;
    Mosquitto().mosquitto_destroy(mosq_);
    mosq_ = nullptr;
}

bool MqttLink::Connect() {
    Drop();
    lastAttempt_ = std::chrono::steady_clock::now();
    const std::string clientId = "vextrion_" + options_.id;
    mosq_ = Mosquitto().mosquitto_new(clientId.c_str(), true, this);
    if (!mosq_) {
        Lost("cannot make a client: " + std::string(std::strerror(errno)), MOSQ_ERR_NOMEM);
        return false;
    }
    // Small messages waiting for their acknowledgements: Nagle's delay would hold each batch.
    Mosquitto().mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    Mosquitto().mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, protocol_);
    if (protocol_ == MQTT_PROTOCOL_V5) {
        // libmosquitto 2.0 has no asynchronous connect that takes CONNECT properties; its
        // connect_bind_v5 keeps them before it looks at the host, and a null host ends it there,
        // so the asynchronous connect below sends them.
        mosquitto_property* properties = nullptr;
        Mosquitto().mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                                                 kMaxIncomingPacket);
        Mosquitto().mosquitto_connect_bind_v5(mosq_, nullptr, options_.url.port, kKeepAliveSeconds,
                                              nullptr, properties);
        Mosquitto().mosquitto_property_free_all(&properties);
    }
    Mosquitto().mosquitto_connect_callback_set(mosq_, &MqttLink::OnConnect);
    Mosquitto().mosquitto_disconnect_callback_set(mosq_, &MqttLink::OnDisconnect);
    Mosquitto().mosquitto_publish_callback_set(mosq_, &MqttLink::OnPublish);
    Mosquitto().mosquitto_message_callback_set(mosq_, &MqttLink::OnMessage);
    if (!options_.forget)
        Mosquitto().mosquitto_will_set(mosq_, topics_.availability.c_str(),
                                       static_cast<int>(std::strlen(kOffline)), kOffline, kQos,
                                       options_.announce);
    if (!options_.user.empty()) {
        // Refused (a user name that is not UTF-8): never connect anonymously instead.
        const int rc = Mosquitto().mosquitto_username_pw_set(
            mosq_, options_.user.c_str(),
            options_.password.empty() ? nullptr : options_.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) {
            Lost("user name: " + ErrorText(rc), rc);
            return false;
        }
    }
    if (options_.url.tls) {
        const int rc = options_.caFile.empty()
                           ? Mosquitto().mosquitto_tls_set(mosq_, nullptr, "/etc/ssl/certs",
                                                           nullptr, nullptr, nullptr)
                           : Mosquitto().mosquitto_tls_set(mosq_, options_.caFile.c_str(), nullptr,
                                                           nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            Lost("TLS setup: " + ErrorText(rc), rc);
            return false;
        }
    }
    // Without waiting for the TCP connection: a broker that does not answer would hold the
    // thread (and the end of the program) for minutes of SYN retries.
    const int rc = Mosquitto().mosquitto_connect_async(mosq_, options_.url.host.c_str(),
                                                       options_.url.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        Lost(rc == MOSQ_ERR_EAI ? "unknown host \"" + options_.url.host + "\"" : ErrorText(rc), rc);
        return false;
    }
    phase_ = Phase::Connecting;
    bool finishing = false;
    {
        std::lock_guard lock(mutex_);
        finishing = finishing_;
    }
    connectDeadline_ = lastAttempt_ + (finishing ? kFinishConnectTimeout : kConnectTimeout);
    return true;
}

void MqttLink::Lost(const std::string& why, int rc) {
    const bool wasConnected = phase_ == Phase::Connected;
    phase_ = Phase::Idle;
    connected_ = false;
    size_t queued = 0;
    // Before the first connection these mean the settings are wrong, not the network.
    const bool fatal = !everConnected_ && (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_EAI ||
                                           rc == MOSQ_ERR_CONN_REFUSED || rc == MOSQ_ERR_AUTH);
    {
        std::lock_guard lock(mutex_);
        inFlight_.clear();
        clearing_.clear();
        offlineMid_ = -1;
        states_.MarkAllUnsent();
        events_.MarkAllUnsent();
        queued = states_.size() + events_.size();
        if (fatal && outcome_ == Outcome::None) {
            outcome_ = Outcome::Fatal;
            fatalError_ = "MQTT broker " + Where() + ": " + why;
        }
    }
    changed_.notify_all();
    const auto now = std::chrono::steady_clock::now();
    if (wasConnected && now - connectedAt_ >= kSteadyLink) retry_ = options_.firstRetry;
    if (wasConnected) shortLinks_ = now - connectedAt_ < kShortLink ? shortLinks_ + 1 : 0;
    const bool takenOver = rc == MQTT_RC_SESSION_TAKEN_OVER || shortLinks_ >= kShortLinksTold;
    nextAttempt_ = now + retry_;
    const auto seconds = std::chrono::duration<double>(retry_).count();
    char retryText[32];
    std::snprintf(retryText, sizeof retryText, "%.1f s", seconds);
    if (wasConnected && takenOver && !takeoverTold_) {
        // Told once whatever the budget: the two runs go on taking the link from each other.
        Say("the broker " + Where() + " keeps closing the link of vextrion_" + options_.id +
            " soon after it is made (" + why + "): does a second run use the same --id " +
            options_.id + "? Give each counter its own. Trying again in " + retryText);
        takeoverTold_ = true;
        failureTold_ = true;
    } else if (wasConnected) {
        SayLimited("lost the broker " + Where() + " (" + why + "); " + std::to_string(queued) +
                   " messages queued, trying again in " + retryText);
        failureTold_ = true;
    } else if (fatal && !failureTold_) {
        Say("cannot use the broker " + Where() + ": " + why +
            "; the states are queued, trying again in " + retryText);
        failureTold_ = true;
    } else if (!failureTold_) {
        Say("cannot reach the broker " + Where() + " (" + why +
            "); the states are queued, trying again in " + retryText);
        failureTold_ = true;
    }
    retry_ = std::min(retry_ * 2, options_.maxRetry);
}

void MqttLink::Announce() {
    lastAnnounce_ = std::chrono::steady_clock::now();
    announcePending_ = false;
    if (options_.announce)
        for (const MqttMessage& m : configs_)
            Mosquitto().mosquitto_publish(mosq_, nullptr, m.topic.c_str(),
                                          static_cast<int>(m.payload.size()), m.payload.data(),
                                          kQos, true);
    Mosquitto().mosquitto_publish(mosq_, nullptr, topics_.availability.c_str(),
                                  static_cast<int>(std::strlen(kOnline)), kOnline, kQos,
                                  options_.announce);
}

void MqttLink::AnnounceSoon() {
    if (std::chrono::steady_clock::now() - lastAnnounce_ >= kAnnounceGap)
        Announce();
    else
        announcePending_ = true;
}

// An empty retained message removes the one the broker keeps (and Home Assistant the entity).
void MqttLink::ClearRetained() {
    const std::vector<std::string> retained = options_.spectrum
                                                  ? SpectrumRetainedTopics(options_.id)
                                                  : RetainedTopics(options_.id, options_.twoTubes);
    for (const std::string& topic : retained) {
        int mid = 0;
        const int rc =
            Mosquitto().mosquitto_publish(mosq_, &mid, topic.c_str(), 0, nullptr, kQos, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            Lost(ErrorText(rc), rc);
            return;
        }
        std::lock_guard lock(mutex_);
        clearing_.push_back(mid);
    }
}

bool MqttLink::WaitCleared(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] {
        return cleared_ || outcome_ == Outcome::Fatal;
    }) && cleared_;
}

void MqttLink::SendPending() {
    for (;;) {
        std::string payload;
        Outbox::Maker make;
        const std::string* topic = nullptr;
        Outbox* box = nullptr;
        uint64_t seq = 0;
        {
            std::lock_guard lock(mutex_);
            if (inFlight_.size() >= kWindow) return;
            Outbox::Entry* e = states_.NextUnsent();
            box = &states_;
            topic = &topics_.state;
            if (!e) {
                e = events_.NextUnsent();
                box = &events_;
                topic = &topics_.events;
            }
            if (!e) {
                if (finishing_ && options_.forget && cleared_) offlineAcked_ = true;
                if (finishing_ && offlineMid_ < 0 && !options_.forget) break;
                return;
            }
            e->sent = true;
            seq = e->seq;
            if (e->make) {
                make = std::move(e->make);
                e->make = nullptr;
            } else
                payload = e->payload;
        }
        if (make) {
            // Outside the lock: the counting thread may queue meanwhile.
            payload = make();
            std::lock_guard lock(mutex_);
            box->SetPayload(seq, payload);
        }
        int mid = 0;
        // The last state stays with the broker for Home Assistant's restart.
        const bool retain = options_.announce && box == &states_;
        const int rc = Mosquitto().mosquitto_publish(mosq_, &mid, topic->c_str(),
                                                     static_cast<int>(payload.size()),
                                                     payload.data(), kQos, retain);
        if (rc != MOSQ_ERR_SUCCESS) {
            Lost(ErrorText(rc), rc);
            return;
        }
        std::lock_guard lock(mutex_);
        inFlight_.push_back({mid, box, seq});
    }
    // Every queued message is with the broker: the closing word.
    int mid = 0;
    if (Mosquitto().mosquitto_publish(mosq_, &mid, topics_.availability.c_str(),
                                      static_cast<int>(std::strlen(kOffline)), kOffline, kQos,
                                      options_.announce) == MOSQ_ERR_SUCCESS) {
        std::lock_guard lock(mutex_);
        offlineMid_ = mid;
    }
}

void MqttLink::Run() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
        }
        if (phase_ == Phase::Idle) {
            const auto now = std::chrono::steady_clock::now();
            bool finishing = false;
            {
                std::lock_guard lock(mutex_);
                finishing = finishing_;
            }
            if (finishing) nextAttempt_ = std::min(nextAttempt_, lastAttempt_ + kFinishRetry);
            if (now >= nextAttempt_) {
                Connect();
                continue;
            }
            pollfd wake{wakeFd_, POLLIN, 0};
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextAttempt_ - now);
            ::poll(&wake, 1, static_cast<int>(std::clamp<int64_t>(wait.count(), 1, 1000)));
            uint64_t drained = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &drained, sizeof drained);
            continue;
        }
        if (phase_ == Phase::Connected) {
            if (announcePending_ &&
                std::chrono::steady_clock::now() - lastAnnounce_ >= kAnnounceGap)
                Announce();
            SendPending();
        }
        TellHeldLines();
        if (phase_ == Phase::Connecting && std::chrono::steady_clock::now() >= connectDeadline_)
            Lost("no answer", MOSQ_ERR_CONN_LOST);
        if (phase_ == Phase::Idle) continue;
        const int fd = Mosquitto().mosquitto_socket(mosq_);
        if (fd < 0) {
            Lost("the connection closed", MOSQ_ERR_CONN_LOST);
            continue;
        }
        pollfd fds[2] = {
            {fd,
             static_cast<short>(POLLIN | (Mosquitto().mosquitto_want_write(mosq_) ? POLLOUT : 0)),
             0},
            {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, 1000) < 0 && errno != EINTR) {
            Lost(std::string("poll: ") + std::strerror(errno), MOSQ_ERR_ERRNO);
            continue;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t drained = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &drained, sizeof drained);
        }
        int rc = MOSQ_ERR_SUCCESS;
        if (phase_ == Phase::Connecting && options_.url.tls) {
            if (fds[0].revents & (POLLERR | POLLHUP)) {
                // Failed before the handshake: libmosquitto would report nothing, and poll would
                // say so again at once, for ever.
                int failure = 0;
                socklen_t length = sizeof failure;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length);
                Lost(failure != 0 ? std::strerror(failure) : "the connection closed",
                     MOSQ_ERR_CONN_LOST);
                continue;
            }
            // The TLS handshake after a connect that completed later is carried on only by
            // libmosquitto's own loop (here without waiting: poll has waited).
            rc = Mosquitto().mosquitto_loop(mosq_, 0, 1);
        } else {
            if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                rc = Mosquitto().mosquitto_loop_read(mosq_, 1);
                // Acknowledge at once: a broker that batches its small PUBACKs (Nagle) waits for
                // our TCP ack, which Linux delays 40 ms when we have nothing to send, as at the
                // end.
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
            }
            if (rc == MOSQ_ERR_SUCCESS && phase_ != Phase::Idle && (fds[0].revents & POLLOUT))
                rc = Mosquitto().mosquitto_loop_write(mosq_, 1);
            if (rc == MOSQ_ERR_SUCCESS && phase_ != Phase::Idle)
                rc = Mosquitto().mosquitto_loop_misc(mosq_);
        }
        if (rc != MOSQ_ERR_SUCCESS && phase_ != Phase::Idle) Lost(ErrorText(rc), rc);
        bool disconnect = false;
        {
            std::lock_guard lock(mutex_);
            disconnect = offlineAcked_ && phase_ != Phase::Idle;
        }
        if (disconnect) {
            Mosquitto().mosquitto_disconnect(mosq_);
            phase_ = Phase::Idle;
            connected_ = false;
            changed_.notify_all();
            break;
        }
        {
            std::lock_guard lock(mutex_);
            const uint64_t dropped = states_.dropped() + events_.dropped();
            if (dropped > droppedTold_ && droppedTold_ == 0)
                Say("the queue is full: the oldest messages are dropped and counted");
            droppedTold_ = dropped;
        }
    }
}

void MqttLink::OnConnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    if (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && link->protocol_ == MQTT_PROTOCOL_V5) {
        // A broker of MQTT 3.1.1 only: at once again in its tongue (without the packet limit).
        link->protocol_ = MQTT_PROTOCOL_V311;
        link->phase_ = Phase::Idle;
        link->nextAttempt_ = std::chrono::steady_clock::now();
        return;
    }
    if (rc != 0) {
        // The broker answered and refused: the connection closes after this. MQTT 5's codes
        // for a user refused are told as 3.1.1 tells them.
        const char* why =
            rc == MQTT_RC_BAD_USERNAME_OR_PASSWORD
                ? Mosquitto().mosquitto_connack_string(CONNACK_REFUSED_BAD_USERNAME_PASSWORD)
            : rc == MQTT_RC_NOT_AUTHORIZED
                ? Mosquitto().mosquitto_connack_string(CONNACK_REFUSED_NOT_AUTHORIZED)
            : link->protocol_ == MQTT_PROTOCOL_V5 ? Mosquitto().mosquitto_reason_string(rc)
                                                  : Mosquitto().mosquitto_connack_string(rc);
        link->Lost(why, MOSQ_ERR_CONN_REFUSED);
        return;
    }
    const bool again = link->everConnected_;
    link->phase_ = Phase::Connected;
    link->connected_ = true;
    link->everConnected_ = true;
    link->failureTold_ = false;
    link->connectedAt_ = std::chrono::steady_clock::now();
    size_t queued = 0;
    uint64_t dropped = 0;
    {
        std::lock_guard lock(link->mutex_);
        link->outcome_ = Outcome::Connected;
        queued = link->states_.size() + link->events_.size();
        dropped = link->states_.dropped() + link->events_.dropped();
    }
    link->changed_.notify_all();
    if (link->options_.forget) {
        link->ClearRetained();
        return;
    }
    // Only a counter that announces itself answers Home Assistant's "online".
    if (link->options_.announce)
        Mosquitto().mosquitto_subscribe(link->mosq_, nullptr, kHomeAssistantStatusTopic, kQos);
    link->Announce();
    if (!again) {
        std::string line = "connected to " + link->Where() + " as vextrion_" + link->options_.id;
        if (queued > 0) line += "; " + std::to_string(queued) + " queued messages go out now";
        if (dropped > 0) line += " (" + std::to_string(dropped) + " oldest dropped)";
        link->Say(line);
    } else {
        std::string line = "connected to " + link->Where() + " again; " + std::to_string(queued) +
                           " queued messages go out now";
        if (dropped > 0) line += " (" + std::to_string(dropped) + " oldest dropped)";
        link->SayLimited(line);
    }
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    if (rc == MQTT_RC_SESSION_TAKEN_OVER && link->phase_ != Phase::Idle)
        link->Lost("another client took the session over", MQTT_RC_SESSION_TAKEN_OVER);
    else if (rc != 0 && link->phase_ != Phase::Idle)
        link->Lost("the connection broke", MOSQ_ERR_CONN_LOST);
}

void MqttLink::OnPublish(mosquitto*, void* self, int mid) {
    auto* link = static_cast<MqttLink*>(self);
    {
        std::lock_guard lock(link->mutex_);
        if (mid == link->offlineMid_) link->offlineAcked_ = true;
        auto& clearing = link->clearing_;
        if (const auto c = std::find(clearing.begin(), clearing.end(), mid); c != clearing.end()) {
            clearing.erase(c);
            if (clearing.empty()) link->cleared_ = true;
        }
        const auto it = std::find_if(link->inFlight_.begin(), link->inFlight_.end(),
                                     [mid](const InFlight& f) { return f.mid == mid; });
        if (it != link->inFlight_.end()) {
            it->box->Acknowledge(it->seq);
            ++link->delivered_;
            link->inFlight_.erase(it);
        }
    }
    link->changed_.notify_all();
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* link = static_cast<MqttLink*>(self);
    // Only the exact word counts: anything else on the topic, of any size, is ignored.
    const size_t length = std::strlen(kOnline);
    if (!message || !message->topic || message->payloadlen != static_cast<int>(length) ||
        std::strcmp(message->topic, kHomeAssistantStatusTopic) != 0 ||
        std::memcmp(message->payload, kOnline, length) != 0)
        return;
    link->AnnounceSoon();
}

}  // namespace vx
