// The `vextrion` program with its uploads: a replay's minutes in a real InfluxDB and a real
// VictoriaMetrics, a kill -9 while a request is in flight, and the secrets nowhere the user or
// another user can see them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "../http_stub.h"
#include "../tsdb_servers.h"
#include "headless/child_process.h"
#include "headless/click_recording.h"
#include "headless/run_support.h"
#include "headless/temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kStart = "2024-01-15 10:00:00";
constexpr int64_t kStartUtc = 1705312800;

std::vector<int> Counts(int minutes) {
    std::vector<int> counts;
    for (int i = 0; i < minutes; ++i) counts.push_back(90 + (i * 37) % 60);
    return counts;
}

// The data file's rows as database points: (close in UTC seconds, counts).
std::vector<StoredPoint> CsvPoints(const std::string& dataFolder) {
    std::vector<StoredPoint> points;
    for (const auto& folder : std::filesystem::directory_iterator(dataFolder)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
            const std::string text = ReadBytes(file.path());
            // The data file only: other outputs beside it may be CSV too.
            if (file.path().extension() != ".csv" || text.rfind("time,minute,counts,", 0) != 0)
                continue;
            for (const std::string& line : Lines(text)) {
                int y, mo, d, h, mi, s, minute, counts;
                if (std::sscanf(line.c_str(), "%d-%d-%dT%d:%d:%d+00:00,%d,%d", &y, &mo, &d, &h, &mi,
                                &s, &minute, &counts) == 8)
                    points.emplace_back(kStartUtc + (h - 10) * 3600 + mi * 60 + s, counts);
            }
        }
    }
    return points;
}

class ProgramUploads : public testing::Test {
  protected:
    void SetUp() override {
        recording_ = folder_ / "rec.wav";
        data_ = folder_ / "data";
        std::filesystem::create_directory(data_);
    }
    void WriteUploads(const std::string& text) { std::ofstream(folder_ / "uploads.ini") << text; }
    void WriteSecret(const std::string& name, const std::string& secret) {
        std::ofstream(folder_ / name) << secret << "\n";
        ::chmod((folder_ / name).c_str(), 0600);
    }
    std::vector<std::string> Replay(const std::string& recording) {
        return {kVextrion,
                "--headless",
                "--fast",
                "--input",
                recording,
                "--data-dir",
                data_,
                "--start-time",
                kStart,
                "--uploads",
                folder_ / "uploads.ini"};
    }
    TempFolder folder_;
    std::string recording_, data_;
};

TEST_F(ProgramUploads, AReplaysMinutesArriveOnceWithTheirTimes) {
    constexpr int kMinutes = 20;
    ASSERT_TRUE(WriteClickRecording(recording_, kMinutes * kFramesPerMinute,
                                    ClicksPerMinute(Counts(kMinutes))));
    std::filesystem::create_directory(folder_ / "influx");
    std::filesystem::create_directory(folder_ / "vm");
    InfluxServer influx(folder_ / "influx");
    VictoriaServer victoria(folder_ / "vm");
    ASSERT_TRUE(influx.Start()) << influx.Log();
    ASSERT_TRUE(victoria.Start()) << victoria.Log();
    for (const std::string& url : {influx.Url(), victoria.Url()}) {
        SCOPED_TRACE(url);
        std::filesystem::remove_all(data_);
        std::filesystem::create_directory(data_);
        WriteUploads("[influxdb]\nurl = " + url + "\ndatabase = geiger\n");
        const ChildResult run = RunChild(Replay(recording_), {"TZ=UTC"});
        ASSERT_TRUE(run.exited) << run.err;
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<StoredPoint> csv = CsvPoints(data_);
        ASSERT_EQ(csv.size(), static_cast<size_t>(kMinutes));
        for (int i = 0; i < kMinutes; ++i) EXPECT_EQ(csv[i].second, Counts(kMinutes)[i]);
        EXPECT_EQ(csv.front().first, kStartUtc + 60);
        const std::vector<StoredPoint> stored =
            url == influx.Url() ? influx.Points() : victoria.Points();
        EXPECT_EQ(stored, csv);
    }
}

TEST_F(ProgramUploads, AKillInTheMiddleOfUploadingThenARestartDeliversEveryMinute) {
    constexpr int kMinutes = 12;
    ASSERT_TRUE(WriteClickRecording(recording_, kMinutes * kFramesPerMinute,
                                    ClicksPerMinute(Counts(kMinutes))));
    // A server that takes the request and never answers while the program is killed.
    HttpStub holding([](const StubRequest&) { return StubReply{204, "", 60s}; });
    WriteUploads("[influxdb]\nurl = " + holding.Url() + "\ndatabase = geiger\n");
    ChildProcess first(Replay(recording_), {"TZ=UTC"});
    ASSERT_TRUE(holding.WaitForRequests(1, 20s));
    // The replay is over long before this: every minute is in the outbox, one request in flight.
    std::this_thread::sleep_for(1s);
    first.Signal(SIGKILL);
    const ChildResult killed = first.Wait(10s);
    ASSERT_EQ(killed.signal, SIGKILL);
    const size_t inFlight = Lines(holding.Requests()[0].body).size();
    ASSERT_GE(inFlight, 1u);

    // The same counter again (a recording of the same name), now with its database there.
    std::filesystem::create_directory(folder_ / "influx");
    std::filesystem::create_directory(folder_ / "again");
    InfluxServer influx(folder_ / "influx");
    ASSERT_TRUE(influx.Start()) << influx.Log();
    WriteUploads("[influxdb]\nurl = " + influx.Url() + "\ndatabase = geiger\n");
    const std::string shortOne = folder_ / "again/rec.wav";
    ASSERT_TRUE(WriteClickRecording(shortOne, kFramesPerMinute / 4, {}));
    const ChildResult second = RunChild(Replay(shortOne), {"TZ=UTC"});
    ASSERT_TRUE(second.exited) << second.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Each minute once in the database; the in-flight request's minutes reached a server
    // twice (InfluxDB overwrites the same point, so they are stored once).
    std::vector<StoredPoint> expected;
    for (int i = 0; i < kMinutes; ++i)
        expected.emplace_back(kStartUtc + 60 * (i + 1), Counts(kMinutes)[i]);
    EXPECT_EQ(influx.Points(), expected);
    RecordProperty("minutes_sent_twice", static_cast<int>(inFlight));
}

bool Contains(const std::string& text, const std::vector<std::string>& secrets) {
    for (const std::string& s : secrets)
        if (text.find(s) != std::string::npos) return true;
    return false;
}

TEST_F(ProgramUploads, SecretsAppearNowhereAndAStoppedServiceIsAnEvent) {
    const std::vector<std::string> secrets = {"Radmon-Pw-1x", "Influx-Token-2y"};
    WriteSecret("radmon.pw", secrets[0]);
    WriteSecret("influx.token", secrets[1]);
    ASSERT_TRUE(WriteClickRecording(recording_, 3 * kFramesPerMinute, ClicksPerMinute(Counts(3))));
    HttpStub radmon([](const StubRequest&) { return StubReply{200, "Incorrect login."}; });
    // Slow enough that the program is still there to be looked at.
    HttpStub influx([](const StubRequest&) { return StubReply{204, "", 2500ms}; });
    WriteUploads("[radmon]\nurl = " + radmon.Url() +
                 "\nuser = ann\npassword-file = radmon.pw\n"
                 "[influxdb]\nurl = " +
                 influx.Url() + "\norg = home\nbucket = geiger\ntoken-file = influx.token\n");
    std::vector<std::string> argv = Replay(recording_);
    const int metricsPort = FreePort();
    argv.insert(argv.end(), {"--events", folder_ / "events.jsonl", "--metrics",
                             "127.0.0.1:" + std::to_string(metricsPort)});
    ChildProcess run(argv, {"TZ=UTC"});
    ASSERT_TRUE(influx.WaitForRequests(1, 20s));
    // The outbox while its request is in flight (the replay has long ended): the metrics tell
    // it, without the secrets.
    std::this_thread::sleep_for(500ms);
    const HttpReply metrics = HttpGet(metricsPort, "/metrics");
    EXPECT_NE(
        metrics.body.find("vextrion_upload_pending{device=\"rec.wav\",service=\"influxdb\"} 3"),
        std::string::npos)
        << metrics.body;
    EXPECT_NE(
        metrics.body.find("vextrion_upload_stopped{device=\"rec.wav\",service=\"radmon\"} 1\n"),
        std::string::npos)
        << metrics.body;
    EXPECT_FALSE(Contains(metrics.body, secrets));
    const std::string cmdline = ReadBytes("/proc/" + std::to_string(run.pid()) + "/cmdline");
    const std::string environ = ReadBytes("/proc/" + std::to_string(run.pid()) + "/environ");
    const ChildResult done = run.Wait(30s);
    ASSERT_TRUE(done.exited) << done.err;
    EXPECT_EQ(done.exitCode, 0) << done.err;

    // The services did get them.
    ASSERT_GE(radmon.Requests().size(), 1u);
    EXPECT_NE(radmon.Requests()[0].target.find(secrets[0]), std::string::npos);
    EXPECT_EQ(influx.Requests()[0].Header("Authorization"), "Token " + secrets[1]);
    EXPECT_NE(done.err.find("radmon: wrong user or password"), std::string::npos) << done.err;

    EXPECT_NE(cmdline.find("--uploads"), std::string::npos);
    EXPECT_FALSE(Contains(cmdline, secrets));
    EXPECT_FALSE(Contains(environ, secrets));
    EXPECT_FALSE(Contains(done.out, secrets)) << done.out;
    EXPECT_FALSE(Contains(done.err, secrets)) << done.err;
    const std::string events = ReadBytes(folder_ / "events.jsonl");
    EXPECT_FALSE(Contains(events, secrets));
    bool stoppedEvent = false;
    for (const std::string& line : Lines(events)) {
        const json e = json::parse(line);
        if (e["event"] == "upload") {
            stoppedEvent = true;
            EXPECT_EQ(e["service"], "radmon");
            EXPECT_EQ(e["state"], "stopped");
        }
    }
    EXPECT_TRUE(stoppedEvent) << events;
    // Nor in any file the program wrote: the log, the data file, the settings, the outboxes.
    size_t files = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(data_)) {
        if (!f.is_regular_file()) continue;
        ++files;
        EXPECT_FALSE(Contains(ReadBytes(f.path()), secrets)) << f.path();
    }
    EXPECT_GE(files, 4u);
}

}  // namespace
}  // namespace vx::test
