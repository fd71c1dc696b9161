// The window's Test and the program's end against a service that holds its reply: a Test is one
// request of the newest minute, and neither it nor a sender keeps anybody waiting at the end.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "http_stub.h"
#include "uploads/service_sender.h"
#include "uploads/service_test.h"
#include "uploads/upload_libraries.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

UploadMinute NewestMinute() {
    UploadMinute m;
    m.endUtc = 1705312860;  // 2024-01-15 10:01:00 UTC
    m.startUtc = m.endUtc - 60;
    m.counts = 42;
    m.cpm = 42;
    m.usvH = 0.28;
    return m;
}

ServiceConfig Config(ServiceKind kind, const std::string& url) {
    ServiceConfig c;
    c.kind = kind;
    c.url = url;
    c.user = "ann";
    c.database = "db";
    c.secret = "k-77-secret";
    return c;
}

class Held : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadCurl(&error) && LoadSqlite(&error)) << error;
        char pattern[] = "/tmp/vx_held_XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

TEST(TestRequests, TheNewestMinuteAsTheServicesOneReadingOrTheWebhooksTestEvent) {
    const std::string event = TestEventJson("webhook", LocalTime{2024, 1, 15, 11, 1, 0, 3600});
    EXPECT_EQ(event, R"({"event":"upload","time":"2024-01-15T11:01:00+01:00","service":"webhook",)"
                     R"("state":"test","text":"a test from the Vextrion window"})");
    struct Case {
        ServiceKind kind;
        const char* method;
        const char* has;  // in the target or the body
    };
    const Case cases[] = {
        {ServiceKind::Radmon, "GET", "&value=42&unit=CPM&datetime=2024-01-15%2010:01:00"},
        {ServiceKind::Influx, "POST", "counts=42i,cpm=42,usv_h=0.28"},
        {ServiceKind::Webhook, "POST", R"("state":"test")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TraitsOf(c.kind).section);
        const ServiceConfig config = Config(c.kind, "http://127.0.0.1:9");
        const auto q = TestRequest(config, NewestMinute(), event, "Vextrion 1.05", "t");
        ASSERT_TRUE(q);
        EXPECT_EQ(q->method, c.method);
        EXPECT_NE((q->url + q->body).find(c.has), std::string::npos) << q->url << q->body;
        // Without a minute only the webhook has something to send.
        EXPECT_EQ(TestRequest(config, std::nullopt, event, "", "").has_value(),
                  c.kind == ServiceKind::Webhook);
    }
}

TEST_F(Held, ATestRunsOneAtATimeAndIsCutWhenItGoes) {
    test::HttpStub stub([](const test::StubRequest&) { return test::StubReply{200, "OK", 60s}; });
    const ServiceConfig c = Config(ServiceKind::Radmon, stub.Url());
    auto test = std::make_unique<ServiceTest>(c.kind, Redactor{}, "Vextrion/1.05");
    const auto q = TestRequest(c, NewestMinute(), "", "", "");
    ASSERT_TRUE(test->Start(*q));
    EXPECT_FALSE(test->Start(*q)) << "one at a time";
    ASSERT_TRUE(stub.WaitForRequests(1, 5s));
    EXPECT_EQ(test->Answer().state, TestAnswer::State::Running);
    const auto begin = Steady::now();
    test.reset();
    EXPECT_LT(Steady::now() - begin, 5s);
    EXPECT_EQ(stub.Requests().size(), 1u);
}

TEST_F(Held, AtTheEndARequestInFlightIsCutAndItsMinuteWaitsInTheOutbox) {
    test::HttpStub stub([](const test::StubRequest&) { return test::StubReply{204, "", 60s}; });
    SenderSetup s;
    s.outboxPath = folder_ + "/o.sqlite";
    s.userAgent = "Vextrion/1.05";
    s.counterId = "t";
    s.keepGap = false;
    auto sender = std::make_unique<ServiceSender>(Config(ServiceKind::Influx, stub.Url()), s,
                                                  nullptr, nullptr);
    std::string error;
    ASSERT_TRUE(sender->Start(&error)) << error;
    OutboxEntry e;
    e.minute = NewestMinute();
    e.timeUtc = e.minute.endUtc;
    sender->Add(e);
    ASSERT_TRUE(stub.WaitForRequests(1, 5s));
    const auto begin = Steady::now();
    sender->Finish(300ms);
    EXPECT_LT(Steady::now() - begin, 5s) << "not the request's own 30 s";
    EXPECT_EQ(sender->Status().pending, 1u);
    sender.reset();
    auto again = OutboxStore::Open(s.outboxPath, kOutboxCapacity, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->pending(), 1u);
}

}  // namespace
}  // namespace vx
