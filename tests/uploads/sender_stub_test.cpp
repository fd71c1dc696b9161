// The senders against local servers answering as each service does: delivery with its batches
// and averages, retries that keep the order, a permanent refusal that stops one service and
// keeps its data, drops that are counted, and an outbox that outlives its sender.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "http_stub.h"
#include "uploads/service_sender.h"
#include "uploads/upload_libraries.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kFirstEnd = 1705312860;  // 2024-01-15 10:01:00 UTC
constexpr const char* kSecret = "Zq7-secret/+&";
// Every wait ends at what it waits for (a request, an empty outbox); this is for a hang only.
// Two busy cores and a disk that syncs slowly make a delivery take seconds.
constexpr auto kPatience = 60s;

OutboxEntry Minute(int i, int counts) {
    OutboxEntry e;
    e.minute.endUtc = e.timeUtc = kFirstEnd + 60 * i;
    e.minute.startUtc = e.minute.endUtc - 60;
    e.minute.counts = counts;
    e.minute.cpm = counts;
    e.minute.usvH = counts / 150.0;
    e.minute.conversionFactor = 150;
    return e;
}

OutboxEntry Event(const std::string& json) {
    OutboxEntry e;
    e.kind = EntryKind::Event;
    e.eventJson = json;
    return e;
}

ServiceConfig Config(ServiceKind kind, const std::string& url) {
    ServiceConfig c;
    c.kind = kind;
    c.url = url;
    c.intervalSeconds = TraitsOf(kind).floorSeconds;
    c.user = c.account = c.counter = c.node = c.box = c.sensor = "x";
    c.latitude = c.longitude = "1";
    c.database = "db";
    c.secret = kSecret;
    return c;
}

class SenderTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadCurl(&error) && LoadSqlite(&error)) << error;
        char pattern[] = "/tmp/vx_sender_XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    // `waiting`: entries added before the sender starts, so they are in its outbox together
    // (added one by one after the start, the first may go alone before the next is kept).
    std::unique_ptr<ServiceSender> Sender(const ServiceConfig& c, const std::string& outbox = "o",
                                          std::vector<OutboxEntry> waiting = {}) {
        SenderSetup s;
        s.outboxPath = folder_ + "/" + outbox + ".sqlite";
        s.software = "Vextrion 1.05";
        s.userAgent = "Vextrion/1.05";
        s.counterId = "t";
        s.retry = {20ms, 80ms};
        s.timeoutSeconds = 60;
        s.keepGap = false;
        s.nowUtc = [this] { return now_; };
        auto sender = std::make_unique<ServiceSender>(
            c, s,
            [this](const std::string& line) {
                std::lock_guard lock(mutex_);
                notes_.push_back(line);
            },
            [this](const std::string&, const std::string& text) {
                std::lock_guard lock(mutex_);
                stops_.push_back(text);
            });
        for (OutboxEntry& e : waiting) sender->Add(std::move(e));
        std::string error;
        EXPECT_TRUE(sender->Start(&error)) << error;
        return sender;
    }
    std::string Notes() {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const std::string& n : notes_) all += n + "\n";
        for (const std::string& n : stops_) all += n + "\n";
        return all;
    }

    std::string folder_;
    int64_t now_ = kFirstEnd + 120;
    std::mutex mutex_;
    std::vector<std::string> notes_, stops_;
};

struct DeliveryCase {
    ServiceKind kind;
    test::StubReply success;
    size_t requests;  // for three minutes
    const char* method;
    const char* path;
};

TEST_F(SenderTest, EachServiceGetsItsMinutesAndItsReplyEmptiesTheOutbox) {
    const DeliveryCase cases[] = {
        {ServiceKind::Radmon, {200, "OK"}, 3, "GET", "/radmon.php?function=submit"},
        {ServiceKind::Gmcmap, {200, "OK.ERR0"}, 3, "GET", "/log2.asp?AID=x"},
        {ServiceKind::Safecast, {201, "{}"}, 3, "POST", "/measurements.json?api_key="},
        // 150 s in whole minutes: the three minutes are one reading.
        {ServiceKind::SensorCommunity, {201, ""}, 1, "POST", "/v1/push-sensor-data/"},
        {ServiceKind::OpenSenseMap, {201, "Measurements saved in box"}, 1, "POST", "/boxes/x/data"},
        {ServiceKind::Influx, {204, ""}, 1, "POST", "/write?db=db&precision=s"},
    };
    for (const DeliveryCase& c : cases) {
        SCOPED_TRACE(TraitsOf(c.kind).section);
        test::HttpStub stub([&](const test::StubRequest&) { return c.success; });
        auto sender = Sender(Config(c.kind, stub.Url()), TraitsOf(c.kind).section,
                             {Minute(0, 100), Minute(1, 101), Minute(2, 102)});
        ASSERT_TRUE(stub.WaitForRequests(c.requests, kPatience));
        sender->Finish(kPatience);
        const std::vector<test::StubRequest> got = stub.Requests();
        ASSERT_EQ(got.size(), c.requests);
        for (const test::StubRequest& q : got) {
            EXPECT_EQ(q.method, c.method);
            EXPECT_EQ(q.target.rfind(c.path, 0), 0u) << q.target;
            EXPECT_EQ(q.Header("User-Agent"), "Vextrion/1.05");
        }
        if (c.kind == ServiceKind::SensorCommunity) {
            EXPECT_NE(got[0].body.find(R"({"value":"303","value_type":"counts"})"),
                      std::string::npos)
                << got[0].body;
        }
        if (c.kind == ServiceKind::Radmon) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NE(got[i].target.find("value=" + std::to_string(100 + i) + "&"),
                          std::string::npos);
        }
        const SenderStatus s = sender->Status();
        EXPECT_EQ(s.pending, 0u);
        EXPECT_EQ(s.delivered, c.requests);
        EXPECT_EQ(s.lastDeliveredUtc, now_);
        EXPECT_TRUE(s.lastError.empty());
    }
}

TEST_F(SenderTest, ServerErrorsAreRetriedAndEveryMinuteArrivesInOrder) {
    int answered = 0;
    test::HttpStub stub([&](const test::StubRequest&) {
        return ++answered <= 3 ? test::StubReply{503, "busy"} : test::StubReply{204, ""};
    });
    ServiceConfig c = Config(ServiceKind::Influx, stub.Url());
    auto sender = Sender(c);
    for (int i = 0; i < 5; ++i) sender->Add(Minute(i, i));
    ASSERT_TRUE(stub.WaitForRequests(4, kPatience));
    for (int i = 5; i < 8; ++i) sender->Add(Minute(i, i));
    sender->Finish(kPatience);
    // Delivered bodies, in the order they came: each minute once, oldest first.
    std::string delivered;
    const auto got = stub.Requests();
    for (size_t i = 3; i < got.size(); ++i) delivered += got[i].body;
    for (int i = 0; i < 8; ++i) {
        const std::string stamp = " " + std::to_string(kFirstEnd + 60 * i) + "\n";
        const size_t at = delivered.find(stamp);
        ASSERT_NE(at, std::string::npos) << i;
        EXPECT_EQ(delivered.find(stamp, at + 1), std::string::npos) << i;
        if (i > 0) {
            EXPECT_LT(delivered.find(" " + std::to_string(kFirstEnd + 60 * (i - 1)) + "\n"), at);
        }
    }
    EXPECT_EQ(sender->Status().pending, 0u);
    const std::string notes = Notes();
    EXPECT_NE(notes.find("influxdb: HTTP 503; trying again"), std::string::npos) << notes;
    EXPECT_NE(notes.find("influxdb: delivering again"), std::string::npos) << notes;
}

TEST_F(SenderTest, APermanentRefusalStopsTheServiceKeepsItsDataAndShowsNoSecret) {
    test::HttpStub stub([](const test::StubRequest&) {
        return test::StubReply{200, "Incorrect login"};
    });
    auto sender = Sender(Config(ServiceKind::Radmon, stub.Url()));
    for (int i = 0; i < 3; ++i) sender->Add(Minute(i, 10));
    ASSERT_TRUE(stub.WaitForRequests(1, kPatience));
    // Stopped as the reply is judged, and nothing is sent after that.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!sender->Status().stopped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms);
    const SenderStatus s = sender->Status();
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.pending, 3u);
    EXPECT_EQ(stub.Requests().size(), 1u);
    sender->Finish(100ms);
    // The request itself carried the password; nothing the user sees does.
    EXPECT_NE(stub.Requests()[0].target.find("password=Zq7-secret%2F%2B%26"), std::string::npos);
    const std::string notes = Notes();
    ASSERT_EQ(stops_.size(), 1u);
    EXPECT_NE(stops_[0].find("radmon: wrong user or password"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("Zq7"), std::string::npos) << notes;
    EXPECT_EQ(s.lastError.find("Zq7"), std::string::npos);
    // Mended, the next run delivers what was kept.
    stub.SetAnswer([](const test::StubRequest&) { return test::StubReply{200, "OK"}; });
    auto mended = Sender(Config(ServiceKind::Radmon, stub.Url()));
    EXPECT_EQ(mended->Status().pending, 3u);
    ASSERT_TRUE(stub.WaitForRequests(4, kPatience));
    mended->Finish(kPatience);
    EXPECT_EQ(mended->Status().pending, 0u);
}

TEST_F(SenderTest, RefusedAndStaleReadingsAreDroppedAndCounted) {
    test::HttpStub tooSoon([](const test::StubRequest& q) {
        return q.target.find("value=2&") != std::string::npos ? test::StubReply{200, "Too soon"}
                                                              : test::StubReply{200, "OK"};
    });
    auto radmon = Sender(Config(ServiceKind::Radmon, tooSoon.Url()), "radmon");
    for (int i = 0; i < 3; ++i) radmon->Add(Minute(i, 1 + i));
    ASSERT_TRUE(tooSoon.WaitForRequests(3, kPatience));
    radmon->Finish(kPatience);
    EXPECT_EQ(radmon->Status().pending, 0u);
    EXPECT_EQ(radmon->Status().dropped, 1u);
    EXPECT_EQ(radmon->Status().delivered, 2u);

    // gmcmap takes no time: minutes older than two intervals never go.
    test::HttpStub gmc([](const test::StubRequest&) { return test::StubReply{200, "OK.ERR0"}; });
    auto live = Sender(Config(ServiceKind::Gmcmap, gmc.Url()), "gmcmap");
    now_ = kFirstEnd + 3600;
    for (int i = 0; i < 3; ++i) live->Add(Minute(i, 5));
    live->Add(Minute(59, 7));
    ASSERT_TRUE(gmc.WaitForRequests(1, kPatience));
    live->Finish(kPatience);
    ASSERT_EQ(gmc.Requests().size(), 1u);
    EXPECT_NE(gmc.Requests()[0].target.find("CPM=7&"), std::string::npos);
    EXPECT_EQ(live->Status().dropped, 3u);
}

TEST_F(SenderTest, TheWebhookPostsEachEventLine) {
    test::HttpStub hook([](const test::StubRequest&) { return test::StubReply{200, ""}; });
    auto sender = Sender(Config(ServiceKind::Webhook, hook.Url() + "/notify"));
    sender->Add(Event(R"({"event":"alarm","state":"on"})"));
    sender->Add(Event(R"({"event":"alarm","state":"off"})"));
    ASSERT_TRUE(hook.WaitForRequests(2, kPatience));
    sender->Finish(kPatience);
    const auto got = hook.Requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].target, "/notify");
    EXPECT_EQ(got[0].body, R"({"event":"alarm","state":"on"})");
    EXPECT_EQ(got[1].body, R"({"event":"alarm","state":"off"})");
    EXPECT_EQ(got[1].Header("Content-Type"), "application/json");
}

}  // namespace
}  // namespace vx
