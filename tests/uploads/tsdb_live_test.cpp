// A real InfluxDB and a real VictoriaMetrics started here, fed by the uploads listener from a
// paced stream of closed minutes (a minute every few milliseconds): both databases stop for a
// while and come back, and every minute arrives once, with its time. An InfluxDB with
// authentication takes its user's password and refuses a wrong one.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "tsdb_servers.h"
#include "uploads/upload_outputs.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

const LocalTime kStart{2024, 1, 15, 10, 0, 0, 0};
constexpr int64_t kStartUtc = 1705312800;

MinuteClosed Minute(int number) {
    MinuteClosed m;
    m.number = number;
    m.count = 100 + number;
    m.cpm = m.count;
    m.conversionFactor = 150;
    m.dose = m.cpm / 150;
    m.blocks = 600;
    m.time = AddSeconds(kStart, 60 * number);
    return m;
}

class TsdbLive : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx_tsdb_XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::mkdir((folder_ + "/influx").c_str(), 0700);
        ::mkdir((folder_ + "/vm").c_str(), 0700);
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

void ExpectEveryMinuteOnce(const std::vector<test::StoredPoint>& points, int minutes) {
    ASSERT_EQ(points.size(), static_cast<size_t>(minutes));
    for (int i = 0; i < minutes; ++i) {
        EXPECT_EQ(points[i].first, kStartUtc + 60 * (i + 1)) << i;
        EXPECT_EQ(points[i].second, 101 + i) << i;
    }
}

TEST_F(TsdbLive, ServersStoppedForAWhileThenStartedGetEveryMinuteOnce) {
    test::InfluxServer influx(folder_ + "/influx");
    test::VictoriaServer victoria(folder_ + "/vm");
    ASSERT_TRUE(influx.Start()) << influx.Log();
    ASSERT_TRUE(victoria.Start()) << victoria.Log();
    UploadConfig config;
    std::string error;
    const std::string text = "[influxdb]\nurl = " + influx.Url() + "\ndatabase = geiger\n";
    ASSERT_TRUE(ParseUploadConfig(text, folder_ + "/uploads.ini", &config, &error)) << error;
    // VictoriaMetrics takes the same section, at its own address.
    config.services.push_back(config.services[0]);
    config.services[1].url = victoria.Url();

    MeasurementBus bus;
    ManualClock clock(0, kStart);
    std::mutex mutex;
    std::vector<std::string> notes;
    UploadOutputs uploads(bus, clock, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        notes.push_back(line);
    });
    // Two programs' uploads, so each server has an outbox of its own.
    const std::string settings[] = {folder_ + "/a.ini", folder_ + "/b.ini"};
    UploadConfig first{{config.services[0]}}, second{{config.services[1]}};
    UploadOutputs secondUploads(bus, clock, {});
    ASSERT_TRUE(uploads.Start(first, settings[0], "lab", "1.05", &error, {50ms, 200ms})) << error;
    ASSERT_TRUE(secondUploads.Start(second, settings[1], "lab", "1.05", &error, {50ms, 200ms}))
        << error;

    constexpr int kMinutes = 36;
    for (int i = 1; i <= kMinutes; ++i) {
        if (i == 11) {
            influx.Stop();
            victoria.Stop();
        }
        if (i == 31) {
            ASSERT_TRUE(influx.Start()) << influx.Log();
            ASSERT_TRUE(victoria.Start()) << victoria.Log();
        }
        bus.Publish(Minute(i));
        std::this_thread::sleep_for(20ms);
    }
    uploads.Finish(20s);
    secondUploads.Finish(20s);
    for (const SenderStatus& s : uploads.Statuses()) EXPECT_EQ(s.pending, 0u);
    for (const SenderStatus& s : secondUploads.Statuses()) EXPECT_EQ(s.pending, 0u);
    ExpectEveryMinuteOnce(influx.Points(), kMinutes);
    ExpectEveryMinuteOnce(victoria.Points(), kMinutes);
    std::lock_guard lock(mutex);
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    EXPECT_NE(all.find("influxdb: "), std::string::npos) << all;
    EXPECT_NE(all.find("delivering again"), std::string::npos) << all;
}

// What the uploads said, and their state, for a look for the password.
std::string Said(const std::vector<std::string>& notes, const UploadOutputs& uploads) {
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    for (const SenderStatus& s : uploads.Statuses()) all += s.lastError + "\n";
    return all;
}

TEST_F(TsdbLive, AnInfluxDbWithAuthenticationTakesTheUsersPasswordAndStopsAtAWrongOne) {
    const std::string password = "Geiger:Muller-42";
    test::InfluxServer influx(folder_ + "/influx", "writer", password);
    ASSERT_TRUE(influx.Start()) << influx.Log();
    // Authentication is on: a write without credentials is refused.
    EXPECT_NE(test::HttpPost(influx.port(), "/write?db=geiger&precision=s",
                             "radiation counts=1i 1705312860")
                  .find("error"),
              std::string::npos);
    for (const auto& [file, secret] :
         {std::pair{"good.pw", password}, {"bad.pw", "Muller:Geiger-24"}}) {
        std::ofstream(folder_ + "/" + file) << secret << "\n";
        ::chmod((folder_ + "/" + file).c_str(), 0600);
    }
    auto config = [&](const char* file) {
        UploadConfig c;
        std::string error;
        EXPECT_TRUE(ParseUploadConfig(
            "[influxdb]\nurl = " + influx.Url() +
                "\ndatabase = geiger\nuser = writer\npassword-file = " + file + "\n",
            folder_ + "/uploads.ini", &c, &error))
            << error;
        return c;
    };
    ManualClock clock(0, kStart);
    std::vector<std::string> notes;
    std::mutex mutex;
    auto note = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        notes.push_back(line);
    };
    std::string error;
    {
        MeasurementBus bus;
        UploadOutputs uploads(bus, clock, note);
        ASSERT_TRUE(uploads.Start(config("good.pw"), folder_ + "/a.ini", "lab", "1.05", &error,
                                  {50ms, 200ms}))
            << error;
        for (int i = 1; i <= 5; ++i) bus.Publish(Minute(i));
        uploads.Finish(20s);
        EXPECT_EQ(uploads.Statuses()[0].pending, 0u);
        std::lock_guard lock(mutex);
        EXPECT_EQ(Said(notes, uploads).find("Geiger"), std::string::npos);
    }
    ExpectEveryMinuteOnce(influx.Points(), 5);

    MeasurementBus bus;
    UploadOutputs wrong(bus, clock, note);
    ASSERT_TRUE(
        wrong.Start(config("bad.pw"), folder_ + "/b.ini", "lab", "1.05", &error, {50ms, 200ms}))
        << error;
    for (int i = 6; i <= 7; ++i) bus.Publish(Minute(i));
    wrong.Finish(5s);
    const SenderStatus s = wrong.Statuses()[0];
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.pending, 2u) << "kept for after the fix";
    EXPECT_NE(s.lastError.find("HTTP 401"), std::string::npos) << s.lastError;
    ExpectEveryMinuteOnce(influx.Points(), 5);
    std::lock_guard lock(mutex);
    const std::string said = Said(notes, wrong);
    EXPECT_EQ(said.find("Muller"), std::string::npos) << said;
    EXPECT_EQ(said.find(BasicCredentials("writer", "Muller:Geiger-24")), std::string::npos);
}

}  // namespace
}  // namespace vx
