// The MQTT link against a real Mosquitto broker started here on loopback.
#include "fleet/mqtt_link.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "headless/temp_folder.h"
#include "servers.h"
#include "subscriber.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::kPatience;
using test::Received;
using test::Subscriber;

// What the link said, kept for the assertions.
struct Notes {
    // The link works on a thread of its own and may add a line while the test is reading, so both
    // sides take this mutex.
    std::mutex mutex;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> Sink() {
        // The sink keeps a pointer to this object, so the Notes must outlive the link. Each test
        // declares them before the link, and locals are destroyed in reverse order.
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        };
    }
    // Returns a joined copy, so the caller searches a text that no longer changes once the lock is
    // released.
    std::string All() {
        std::lock_guard lock(mutex);
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        return all;
    }
};

MqttOptions OptionsFor(int port, const std::string& id = "test_1") {
    MqttOptions o;
    o.url = {false, "127.0.0.1", port};
    o.id = id;
    o.deviceName = "Simulated tube";
    o.version = "1.05";
    // Retries come within fractions of a second, so the tests that stop and restart the broker do
    // not spend their time waiting for the next attempt.
    o.firstRetry = 100ms;
    o.maxRetry = 400ms;
    return o;
}

auto CountOn(const std::string& topic, size_t n) {
    // Topic and count are captured by value because the predicate is used after CountOn has
    // returned. It asks for at least n messages, not exactly n, so one that was delivered twice
    // cannot make the wait fail.
    return [topic, n](const std::vector<Received>& all) {
        size_t seen = 0;
        for (const Received& r : all) seen += r.topic == topic;
        return seen >= n;
    };
}

class MqttLinkTest : public testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // broker.
    void SetUp() override { ASSERT_TRUE(broker_.Start()) << broker_.Log(); }
    test::TempFolder folder_;
    // Declared after the folder because it is built from the folder's path. It is also destroyed
    // first, while the folder still exists.
    test::MosquittoBroker broker_{folder_.path()};
    Notes notes_;
};

TEST_F(MqttLinkTest, AnnouncesRetainedAndDeliversStatesInOrder) {
    {
        MqttLink link(OptionsFor(broker_.port()), notes_.Sink());
        std::string error;
        ASSERT_TRUE(link.Start(kPatience, &error)) << error;
        EXPECT_TRUE(link.Stats().connected);
        Subscriber live(broker_.port(), "vextrion/test_1/#");
        // The subscription must be confirmed before the first publish, or the live subscriber
        // could miss the early states and the count of 50 would never be reached.
        ASSERT_TRUE(live.WaitSubscribed(kPatience));
        for (int i = 1; i <= 50; ++i) link.PublishState("{\"minute\":" + std::to_string(i) + "}");
        link.PublishEvent("{\"event\":\"stop\"}");
        // Finish returns the number of messages it could not deliver, so 0 means that the queue
        // was emptied within the time given.
        EXPECT_EQ(link.Finish(kPatience), 0u);
        ASSERT_TRUE(live.WaitFor(CountOn("vextrion/test_1/state", 50), kPatience));
        const auto states = live.PayloadsOn("vextrion/test_1/state");
        for (int i = 1; i <= 50; ++i)
            EXPECT_EQ(states[static_cast<size_t>(i - 1)], "{\"minute\":" + std::to_string(i) + "}");
        ASSERT_TRUE(live.WaitFor(CountOn("vextrion/test_1/events", 1), kPatience));
        // 50 states and one event. The configs and the availability message are not part of this
        // count.
        EXPECT_EQ(link.Stats().delivered, 51u);
    }
    // A subscriber that comes later finds the configs and the last word retained.
    Subscriber late(broker_.port(), "#");
    ASSERT_TRUE(late.WaitFor(CountOn("vextrion/test_1/availability", 1), kPatience));
    ASSERT_TRUE(late.WaitFor(
        [](const std::vector<Received>& all) {
            int configs = 0;
            // The broker sets the retained flag on messages it had stored before the subscription.
            // Counting only those proves that the configs were kept, not just sent.
            for (const Received& r : all)
                configs += r.retained && r.topic.rfind("homeassistant/", 0) == 0;
            return configs == static_cast<int>(DiscoveryConfigs("test_1", "", "").size());
        },
        kPatience));
    // The link has finished and is gone by now, so the last availability a newcomer sees must be
    // "offline".
    EXPECT_EQ(late.PayloadsOn("vextrion/test_1/availability").back(), "offline");
    for (const Received& r : late.Messages()) {
        if (r.topic.find("/config") != std::string::npos) {
            EXPECT_EQ(nlohmann::json::parse(r.payload)["availability_topic"],
                      "vextrion/test_1/availability");
        }
    }
}

TEST_F(MqttLinkTest, ReannouncesOnlyForHomeAssistantsExactOnline) {
    MqttLink link(OptionsFor(broker_.port()), notes_.Sink());
    std::string error;
    ASSERT_TRUE(link.Start(kPatience, &error)) << error;
    Subscriber watcher(broker_.port(), "homeassistant/sensor/vextrion_test_1/cpm/config");
    ASSERT_TRUE(
        watcher.WaitFor(CountOn("homeassistant/sensor/vextrion_test_1/cpm/config", 1), kPatience));
    // Hostile or huge payloads on the subscribed topic: nothing happens, nothing breaks.
    const std::string kHostile[] = {std::string(1 << 20, 'o'),
                                    std::string("online\0", 7),
                                    "ONLINE",
                                    "offline",
                                    "online ",
                                    std::string("\xFF\x00\x01", 3),
                                    ""};
    for (const std::string& p : kHostile) ASSERT_TRUE(watcher.Publish("homeassistant/status", p));
    link.PublishState("{\"minute\":1}");  // a round trip through the link after the junk
    Subscriber states(broker_.port(), "vextrion/test_1/state");
    ASSERT_TRUE(states.WaitSubscribed(kPatience));
    link.PublishState("{\"minute\":2}");
    // Minute 1 may have gone out before this subscription existed, so one state is enough. Its
    // arrival shows that the link still works after the odd payloads.
    ASSERT_TRUE(states.WaitFor(CountOn("vextrion/test_1/state", 1), kPatience));
    // Still the single config from the start: none of the payloads above caused a new
    // announcement.
    EXPECT_EQ(watcher.PayloadsOn("homeassistant/sensor/vextrion_test_1/cpm/config").size(), 1u);

    ASSERT_TRUE(watcher.Publish("homeassistant/status", "online"));
    EXPECT_TRUE(
        watcher.WaitFor(CountOn("homeassistant/sensor/vextrion_test_1/cpm/config", 2), kPatience));
    EXPECT_TRUE(link.Stats().connected);
}

TEST_F(MqttLinkTest, ABrokerStoppedAndRestartedLosesNoQueuedState) {
    // A session that survives the broker's restart, so the test itself misses nothing.
    auto subscriber =
        std::make_unique<Subscriber>(broker_.port(), "vextrion/test_1/state", "test-sub", true);
    ASSERT_TRUE(subscriber->WaitSubscribed(kPatience));
    MqttLink link(OptionsFor(broker_.port()), notes_.Sink());
    std::string error;
    ASSERT_TRUE(link.Start(kPatience, &error)) << error;
    // The payloads are made on the link's thread, once each.
    std::mutex madeMutex;
    // Indexed by the state's number from 1 to 200, so entry 0 stays unused.
    std::vector<int> made(201, 0);
    bool madeHere = false;
    const auto publish = [&](int i) {
        // The link is given a function that makes the payload, not the text itself. The thread id
        // is captured while publishing, on the test's thread, so the comparison inside shows
        // whether the payload was made there.
        link.PublishState([&, i, test = std::this_thread::get_id()] {
            std::lock_guard lock(madeMutex);
            ++made[static_cast<size_t>(i)];
            madeHere = madeHere || std::this_thread::get_id() == test;
            return std::to_string(i);
        });
    };
    for (int i = 1; i <= 30; ++i) publish(i);
    // The first 30 must be through before the broker stops. Otherwise some of them would still be
    // queued, and the count of 170 below would not be exact.
    ASSERT_TRUE(subscriber->WaitFor(CountOn("vextrion/test_1/state", 30), kPatience));

    broker_.Stop();
    for (int i = 31; i <= 200; ++i) publish(i);
    // The link notices the loss only after a while, so this polls for up to 600 times 50 ms, or 30
    // s, and stops as soon as the link reports itself disconnected.
    for (int tries = 0; tries < 600 && link.Stats().connected; ++tries)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(link.Stats().connected);
    // States 31 to 200 were published with the broker down, and all 170 of them are still waiting.
    EXPECT_EQ(link.Stats().queued, 170u);
    ASSERT_TRUE(broker_.Start()) << broker_.Log();
    EXPECT_EQ(link.Finish(kPatience), 0u) << notes_.All();
    // QoS 1 is at least once: the broker may hand the subscriber a message twice around its
    // restart. Every state must be there, first seen in order.
    const auto firstSeen = [&] {
        // Keeps the first copy of each payload in order of arrival, which removes the repeats that
        // QoS 1 allows.
        std::vector<std::string> order;
        for (const std::string& p : subscriber->PayloadsOn("vextrion/test_1/state"))
            if (std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
        return order;
    };
    ASSERT_TRUE(subscriber->WaitFor(CountOn("vextrion/test_1/state", 200), kPatience))
        << notes_.All();
    // 200 messages may include repeats and so be fewer than 200 different states. This waits until
    // the distinct ones are complete as well.
    for (int tries = 0; tries < 600 && firstSeen().size() < 200; ++tries)
        std::this_thread::sleep_for(50ms);
    const auto states = firstSeen();
    ASSERT_EQ(states.size(), 200u);
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(states[i], std::to_string(i + 1));
    EXPECT_EQ(link.Stats().dropped, 0u);
    {
        std::lock_guard lock(madeMutex);
        EXPECT_FALSE(madeHere);
        // Each payload was made exactly once, so a message that had to be sent again did not call
        // its function a second time.
        for (int i = 1; i <= 200; ++i) EXPECT_EQ(made[static_cast<size_t>(i)], 1) << i;
    }
    const std::string said = notes_.All();
    EXPECT_NE(said.find("lost the broker"), std::string::npos) << said;
    EXPECT_NE(said.find("again; 170 queued"), std::string::npos) << said;
}

TEST_F(MqttLinkTest, AFullQueueDropsTheOldestAndSaysSo) {
    broker_.Stop();
    MqttOptions options = OptionsFor(broker_.port());
    // With room for 10, publishing 25 pushes out the 15 oldest and leaves 16 to 25 to be delivered
    // once the broker is back.
    options.stateCapacity = 10;
    MqttLink link(options, notes_.Sink());
    std::string error;
    ASSERT_TRUE(link.Start(1s, &error)) << error;  // no broker yet: no error, it keeps trying
    EXPECT_NE(notes_.All().find("cannot reach the broker"), std::string::npos) << notes_.All();
    for (int i = 1; i <= 25; ++i) link.PublishState(std::to_string(i));
    EXPECT_EQ(link.Stats().dropped, 15u);
    ASSERT_TRUE(broker_.Start());
    EXPECT_EQ(link.Finish(kPatience), 0u);
    EXPECT_EQ(link.Stats().delivered, 10u);
    EXPECT_NE(notes_.All().find("15 oldest dropped"), std::string::npos) << notes_.All();
}

TEST(MqttLinkStart, UnusableSettingsAreErrorsAtOnce) {
    Notes notes;
    std::string error;
    {
        MqttOptions o = OptionsFor(1883);
        // A name that cannot be resolved is an error of the settings, so Start returns false here.
        // A broker that is merely unreachable lets it return true and keep trying.
        o.url.host = "no-such-host.invalid";
        MqttLink link(o, notes.Sink());
        EXPECT_FALSE(link.Start(5s, &error));
        EXPECT_NE(error.find("unknown host \"no-such-host.invalid\""), std::string::npos) << error;
    }
    {
        MqttOptions o = OptionsFor(1883);
        o.url.tls = true;
        // The missing file alone must make Start fail, and the message has to name its path.
        o.caFile = "/no/such/ca.pem";
        MqttLink link(o, notes.Sink());
        EXPECT_FALSE(link.Start(5s, &error));
        EXPECT_NE(error.find("/no/such/ca.pem"), std::string::npos) << error;
    }
}

// A broker host that never answers holds up neither the start nor the end for long, and the
// end says what was not delivered.
TEST(MqttLinkStart, ABrokerThatNeverAnswersCostsSecondsNotMinutes) {
    test::SilentPort silent;
    ASSERT_GT(silent.port(), 0);
    Notes notes;
    MqttLink link(OptionsFor(silent.port()), notes.Sink());
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.Start(1s, &error)) << error;  // no answer yet is no error
    for (int i = 1; i <= 5; ++i) link.PublishState(std::to_string(i));
    // None of the five states can leave, so Finish gives up after its 3 s and returns all five as
    // undelivered.
    EXPECT_EQ(link.Finish(3s), 5u);
    // 1 s of start, 3 s of trying at the end; a connect that blocked took minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_NE(notes.All().find("5 messages could not be delivered"), std::string::npos)
        << notes.All();
}

// A TLS connection refused before its handshake: libmosquitto says nothing of it, and a link that
// only asked libmosquitto spun on the socket, a core busy until the attempt's timeout.
TEST(MqttLinkStart, ARefusedTlsConnectionIsNoBusyLoop) {
    Notes notes;
    // Nothing listens on this port, so the connection is refused at once instead of timing out.
    MqttOptions o = OptionsFor(test::FreePort());
    o.url.tls = true;
    MqttLink link(o, notes.Sink());
    // RUSAGE_SELF covers every thread of the process, so time burnt on the link's own thread is
    // counted too.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    std::string error;
    EXPECT_TRUE(link.Start(1s, &error)) << error;
    link.PublishState("1");
    EXPECT_EQ(link.Finish(2s), 1u);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const auto cpu = [](const rusage& r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    // The link tries for 1 s in Start and 2 s in Finish. A loop spinning on the socket would use
    // close to 3 s of processor time, while waiting properly uses almost none.
    EXPECT_LT(cpu(after) - cpu(before), 1.0) << "3 s of trying";
    EXPECT_NE(notes.All().find("cannot reach the broker"), std::string::npos) << notes.All();
}

// The window does not wait: an unusable broker is told when it is known, and the states wait.
TEST(MqttLinkStart, WithoutAWaitAnUnknownHostIsToldLater) {
    Notes notes;
    MqttOptions o = OptionsFor(1883);
    o.url.host = "no-such-host.invalid";
    MqttLink link(o, notes.Sink());
    std::string error;
    // With no time to wait, Start returns true before the lookup has failed. The same host is an
    // error in the test above that allows 5 s.
    EXPECT_TRUE(link.Start(0ms, &error)) << error;
    link.PublishState("1");
    // Polls for up to 15 s, since the failure is reported through the notes and no longer through
    // Start.
    for (int tries = 0; tries < 300 && notes.All().empty(); ++tries)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(notes.All().find("cannot use the broker"), std::string::npos) << notes.All();
    EXPECT_NE(notes.All().find("unknown host \"no-such-host.invalid\""), std::string::npos)
        << notes.All();
    // The state stays in the queue and is not dropped, although the broker cannot be used.
    EXPECT_EQ(link.Stats().queued, 1u);
}

TEST(MqttLinkStart, WrongPasswordIsRefusedAndNeverShown) {
    test::TempFolder folder;
    const std::string passwords = folder / "passwords";
    // Writes a new password file with a single user. The broker below also refuses anonymous
    // clients, so only this user with the right password gets in.
    ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + passwords + " counter right-one").c_str()),
              0);
    test::MosquittoBroker broker(folder.path(),
                                 "password_file " + passwords + "\nallow_anonymous false\n");
    ASSERT_TRUE(broker.Start()) << broker.Log();
    Notes notes;
    for (const char* password : {"wrong-one", ""}) {
        MqttOptions o = OptionsFor(broker.port());
        o.user = "counter";
        o.password = password;
        MqttLink link(o, notes.Sink());
        std::string error;
        // A refusal by the broker is final for Start, unlike a broker that cannot be reached,
        // because trying again with the same password would not help.
        EXPECT_FALSE(link.Start(5s, &error)) << password;
        EXPECT_NE(error.find("not authorised"), std::string::npos) << error;
        // The empty password is left out because searching for an empty string succeeds at
        // position 0 of any text.
        if (*password) {
            EXPECT_EQ(error.find(password), std::string::npos);
        }
    }
    MqttOptions o = OptionsFor(broker.port());
    o.user = "counter";
    o.password = "right-one";
    MqttLink link(o, notes.Sink());
    std::string error;
    EXPECT_TRUE(link.Start(kPatience, &error)) << error;
    EXPECT_TRUE(link.Stats().connected);
    // The same notes served all three links, so this covers both the refused attempts and the
    // successful one.
    EXPECT_EQ(notes.All().find("wrong-one"), std::string::npos);
    EXPECT_EQ(notes.All().find("right-one"), std::string::npos);
}

}  // namespace
}  // namespace vx
