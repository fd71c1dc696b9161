/*
 * Records a broker's messages on the library's network thread and lets the test thread wait for
 * them. The constructor starts that thread; OnConnect subscribes, and the other callbacks update
 * the shared state under mutex_ and wake the waiters through changed_. The waiting methods test a
 * condition on that state, so an event that came before the call counts too.
 */
#include "subscriber.h"

#include <mosquitto.h>

namespace vx::test {

Subscriber::Subscriber(int port, std::string filter, std::string clientId, bool persistent,
                       const std::string& user, const std::string& password)
    : filter_(std::move(filter)) {
    mosquitto_lib_init();
    // An empty id lets one be generated, which the library accepts only for a clean session, so
    // `persistent` needs a clientId. `this` comes back to the callbacks as `self`.
    mosq_ = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), !persistent, this);
    mosquitto_connect_callback_set(mosq_, &Subscriber::OnConnect);
    mosquitto_subscribe_callback_set(mosq_, &Subscriber::OnSubscribe);
    mosquitto_message_callback_set(mosq_, &Subscriber::OnMessage);
    mosquitto_publish_callback_set(mosq_, &Subscriber::OnPublish);
    if (!user.empty()) mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 10);
    // Started last, so that no callback can run before it is registered.
    mosquitto_loop_start(mosq_);
}

Subscriber::~Subscriber() {
    // The order matters: the disconnect lets the network thread finish, loop_stop then joins it,
    // and only after that may the client be destroyed.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

void Subscriber::OnConnect(mosquitto* m, void* self, int rc) {
    auto* s = static_cast<Subscriber*>(self);
    // Subscribing here rather than once in the constructor renews the subscription after each
    // reconnect. A refused connection (rc not 0) leaves WaitSubscribed to time out.
    if (rc == 0) mosquitto_subscribe(m, nullptr, s->filter_.c_str(), 1);
}

void Subscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    s->subscribed_ = true;
    s->changed_.notify_all();
}

void Subscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    // Copied, since the library frees the message after the callback. The explicit length keeps
    // payloads that contain zero bytes whole.
    s->messages_.push_back(
        {m->topic,
         std::string(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen)),
         m->retain});
    s->changed_.notify_all();
}

void Subscriber::OnPublish(mosquitto*, void* self, int) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    ++s->published_;
    s->changed_.notify_all();
}

bool Subscriber::WaitSubscribed(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return subscribed_; });
}

bool Subscriber::WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                         std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // `done` runs with mutex_ held, so it must look at its argument and not call Messages() or
    // PayloadsOn(), which would deadlock.
    return changed_.wait_for(lock, timeout, [&] { return done(messages_); });
}

std::vector<Received> Subscriber::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> Subscriber::PayloadsOn(const std::string& topic) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Received& r : messages_)
        if (r.topic == topic) out.push_back(r.payload);
    return out;
}

bool Subscriber::Publish(const std::string& topic, const std::string& payload, bool retain) {
    int before = 0;
    {
        // Counted before publishing, because the acknowledgement may arrive before the wait
        // begins: with 2 before, a count of 3 ends the wait even then. Calls from several threads
        // at once could take each other's acknowledgement.
        std::lock_guard lock(mutex_);
        before = published_;
    }
    if (mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, retain) != MOSQ_ERR_SUCCESS)
        return false;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return published_ > before; });
}

}  // namespace vx::test
