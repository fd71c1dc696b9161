// The uploads listener on the bus: the webhook hears the alarms, the counting checks, the
// starts and stops, and the minutes only when asked; the map services hear the minutes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "http_stub.h"
#include "uploads/upload_outputs.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// One fixed time serves both as the manual clock's start and as the stamp on every published
// event, so the run does not depend on the wall clock.
const LocalTime kTime{2024, 1, 15, 10, 1, 0, 0};

// Reads the "event" field of each request body in the order the stub lists them, so a comparison
// checks order as well as presence. It suits only the webhook stubs: a body that is not JSON, or
// has no "event" string, makes the json library throw.
std::vector<std::string> Kinds(const test::HttpStub& stub) {
    std::vector<std::string> kinds;
    for (const test::StubRequest& q : stub.Requests())
        kinds.push_back(nlohmann::json::parse(q.body)["event"]);
    return kinds;
}

TEST(WebhookEvents, EachEventKindGoesWhereItBelongs) {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vx_webhook_XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    test::HttpStub events([](const test::StubRequest&) { return test::StubReply{200, ""}; });
    test::HttpStub minutes([](const test::StubRequest&) { return test::StubReply{200, ""}; });
    test::HttpStub influx([](const test::StubRequest&) { return test::StubReply{204, ""}; });
    MeasurementBus bus;
    ManualClock clock(0, kTime);
    // Declared after the stubs, the bus and the clock, so that the outputs, built on references to
    // the bus and clock, are destroyed before them.
    std::vector<std::unique_ptr<UploadOutputs>> outputs;
    // The first two differ only in "minutes = yes", which accounts for the extra "minute" expected
    // from the second stub.
    const std::string texts[] = {
        "[webhook]\nurl = " + events.Url() + "\n",
        "[webhook]\nurl = " + minutes.Url() + "\nminutes = yes\n",
        "[influxdb]\nurl = " + influx.Url() + "\ndatabase = d\n",
    };
    for (const std::string& text : texts) {
        UploadConfig config;
        std::string error;
        ASSERT_TRUE(ParseUploadConfig(text, folder + "/u.ini", &config, &error)) << error;
        outputs.push_back(std::make_unique<UploadOutputs>(bus, clock, nullptr));
        // The size is read after the push, so the three outputs get 1.ini, 2.ini and 3.ini and
        // share no file.
        ASSERT_TRUE(outputs.back()->Start(
            config, folder + "/" + std::to_string(outputs.size()) + ".ini", "lab", "1.05", &error))
            << error;
    }
    MeasurementStarted start;
    start.time = kTime;
    bus.Publish(start);
    MinuteClosed minute;
    minute.count = 42;
    minute.cpm = 42;
    minute.blocks = 600;
    minute.conversionFactor = 150;
    minute.time = kTime;
    bus.Publish(minute);
    AlarmRaised alarm;
    alarm.time = kTime;
    bus.Publish(alarm);
    CountingChecked counting;
    counting.cause = "mains interference";
    counting.time = kTime;
    bus.Publish(counting);
    MeasurementStopped stop;
    stop.time = kTime;
    bus.Publish(stop);
    // Every output is finished before any stub's requests are read.
    for (auto& o : outputs) o->Finish(5s);
    EXPECT_EQ(Kinds(events), (std::vector<std::string>{"start", "alarm", "counting", "stop"}));
    EXPECT_EQ(Kinds(minutes),
              (std::vector<std::string>{"start", "minute", "alarm", "counting", "stop"}));
    // Four events were published but only the minute should arrive here. The assertion also guards
    // the index below.
    ASSERT_EQ(influx.Requests().size(), 1u);
    // The trailing i marks an integer field in InfluxDB line protocol, so a count of 42 is written
    // as 42i.
    EXPECT_NE(influx.Requests()[0].body.find("counts=42i"), std::string::npos);
    // The outputs are destroyed before the folder holding their files is removed.
    outputs.clear();
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
}  // namespace vx
