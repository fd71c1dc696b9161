// Two tubes (--coincidence) on a made stereo recording, as the fleet sees them: the minute's state
// and the Home Assistant sensors on a real Mosquitto broker, and the counters a real Prometheus
// scrapes, each held to the coincidence file the same run wrote.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "../servers.h"
#include "../subscriber.h"
#include "headless/run_support.h"
#include "headless/temp_folder.h"
#include "headless/two_tube_recording.h"
#include "support/coincidence_rows.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr int64_t kMinuteFrames = 661'500;

std::string CoincidenceFileOf(const std::string& dataFolder) {
    const std::vector<std::string> logs = LogFiles(dataFolder);
    if (logs.size() != 1) return {};
    return logs[0].substr(0, logs[0].size() - 4) + "-coincidence.csv";
}

std::vector<json> CoincidenceEvents(const std::vector<std::string>& lines) {
    std::vector<json> out;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        json j = json::parse(line);
        if (j["event"] == "coincidence") out.push_back(std::move(j));
    }
    return out;
}

// "{{ value_json.left }}": the state field a sensor reads.
std::string FieldOf(const std::string& valueTemplate) {
    std::smatch m;
    static const std::regex field(R"(\{\{ value_json\.([a-z_]+) \}\})");
    return std::regex_match(valueTemplate, m, field) ? m[1].str() : std::string();
}

TEST(ProgramTubes, TheBrokersStateAndSensorsCarryTheCoincidenceFilesCounts) {
    TempFolder folder;
    MosquittoBroker broker(folder.path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    TwoTubePlan plan;
    plan.frames = 3 * kMinuteFrames + 20'000;
    plan.leftCpm = 600;
    plan.rightCpm = 450;
    plan.truePairs = 75;
    const TwoTubeClicks clicks = PlanClicks(plan);
    const std::string wav = folder / "tubes.wav";
    ASSERT_TRUE(WriteTwoTubeRecording(wav, clicks, plan));
    Subscriber all(broker.port(), "#");
    ASSERT_TRUE(all.WaitSubscribed(kPatience));
    const ChildResult run = RunVextrion(
        {"--headless", "--fast", "--input", wav, "--threshold", "5000", "--start-time",
         "2024-01-15 10:00:00", "--data-dir", folder / "data", "--coincidence", "--events",
         folder / "events.jsonl", "--mqtt", broker.Url(), "--id", "Tubes", "--mqtt-announce"});
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.err;
    ASSERT_TRUE(all.WaitFor(
        [](const std::vector<Received>& m) {
            return std::any_of(m.begin(), m.end(), [](const Received& r) {
                return r.topic == "vextrion/tubes/availability" && r.payload == "offline";
            });
        },
        kPatience));

    const std::vector<CoincidenceRow> rows =
        ReadCoincidenceRows(CoincidenceFileOf(folder / "data"));
    ASSERT_EQ(rows.size(), 3u);
    const ChannelCounts total = TotalOf(rows);
    ASSERT_GT(total.delayed, 0) << "the recording should have chance coincidences";
    const std::vector<json> events = CoincidenceEvents(Lines(ReadBytes(folder / "events.jsonl")));
    ASSERT_EQ(events.size(), rows.size());
    // The broker's events are the file's, object for object.
    EXPECT_EQ(CoincidenceEvents(all.PayloadsOn("vextrion/tubes/events")), events);

    std::vector<json> states;
    for (const std::string& p : all.PayloadsOn("vextrion/tubes/state"))
        states.push_back(json::parse(p));
    ASSERT_EQ(states.size(), rows.size());
    int64_t coincidences = 0, net = 0;
    double seconds = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const json& s = states[i];
        const ChannelCounts& c = rows[i].counts;
        EXPECT_EQ(s["minute"], rows[i].minute);
        EXPECT_EQ(s["left"], c.left);
        EXPECT_EQ(s["right"], c.right);
        EXPECT_EQ(s["coincidences"], c.coincidences);
        EXPECT_EQ(s["delayed"], c.delayed);
        coincidences += c.coincidences;
        EXPECT_EQ(s["coincidences_total"], coincidences);
        // The net since Start, per hour of the sound the events say was looked at.
        net += rows[i].net;
        seconds += events[i]["seconds"].get<double>();
        EXPECT_NEAR(s["net_per_hour"].get<double>(), static_cast<double>(net) * 3600 / seconds,
                    0.01);
        EXPECT_LE(s["net_per_hour_low"].get<double>(), s["net_per_hour"].get<double>());
        EXPECT_GE(s["net_per_hour_high"].get<double>(), s["net_per_hour"].get<double>());
        EXPECT_EQ(s["net_per_hour"], events[i]["net_per_hour"]);
    }

    // Home Assistant reads each tube's sensor from the state: its template names a field whose
    // last value is the file's.
    const struct {
        const char* key;
        const char* unit;
        int64_t value;
    } sensors[] = {{"left_cpm", "CPM", rows.back().counts.left},
                   {"right_cpm", "CPM", rows.back().counts.right},
                   {"coincidences", "counts", total.coincidences}};
    for (const auto& sensor : sensors) {
        SCOPED_TRACE(sensor.key);
        const auto configs = all.PayloadsOn(std::string("homeassistant/sensor/vextrion_tubes/") +
                                            sensor.key + "/config");
        ASSERT_FALSE(configs.empty());
        const json config = json::parse(configs.back());
        EXPECT_EQ(config["state_topic"], "vextrion/tubes/state");
        EXPECT_EQ(config["unit_of_measurement"], sensor.unit);
        const std::string field = FieldOf(config["value_template"].get<std::string>());
        ASSERT_TRUE(states.back().contains(field)) << config;
        EXPECT_EQ(states.back()[field], sensor.value);
    }
    const auto netConfigs =
        all.PayloadsOn("homeassistant/sensor/vextrion_tubes/net_per_hour/config");
    ASSERT_FALSE(netConfigs.empty());
    const std::string netField =
        FieldOf(json::parse(netConfigs.back())["value_template"].get<std::string>());
    EXPECT_EQ(states.back()[netField], states.back()["net_per_hour"]);
    EXPECT_EQ(netField, "net_per_hour");
}

// A live run (the recording in real time) scraped by Prometheus every second: once the minute has
// closed, the counters are the file's row, as the clicks all lie inside that minute. The counters
// only grow, so their highest value is their last.
TEST(ProgramTubes, PrometheusScrapesTheCountsOfTheCoincidenceFile) {
    TempFolder folder;
    TwoTubePlan plan;
    plan.frames = 50 * 11025;
    plan.leftCpm = 700;
    plan.rightCpm = 500;
    plan.truePairs = 40;
    TwoTubeClicks clicks = PlanClicks(plan);
    // Quiet for the first 2 s, and from 52 s to the end of the recording at 64 s.
    for (std::vector<int64_t>* tube : {&clicks.left, &clicks.right})
        for (int64_t& frame : *tube) frame += 2 * 11025;
    const std::string wav = folder / "tubes.wav";
    ASSERT_TRUE(WriteTwoTubeRecording(wav, clicks, plan, 64 * 11025));
    const int port = FreePort();
    ChildProcess run(
        {kVextrion, "--headless", "--input", wav, "--threshold", "5000", "--data-dir",
         folder / "data", "--coincidence", "--metrics", "127.0.0.1:" + std::to_string(port)},
        {"TZ=UTC"});
    ASSERT_TRUE(WaitForPort(port, 20s)) << run.Wait(1s).err;

    PrometheusServer prometheus(folder.path(), "tubes", {port});
    ASSERT_TRUE(prometheus.Start()) << prometheus.Log();
    const auto query = [&](const std::string& q) { return prometheus.Query(q); };
    // The minute's row, then a scrape after it.
    std::vector<CoincidenceRow> rows;
    for (int i = 0; i < 900 && rows.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        const std::string csv = CoincidenceFileOf(folder / "data");
        if (!csv.empty() && Lines(ReadBytes(csv)).size() >= 2) rows = ReadCoincidenceRows(csv);
    }
    ASSERT_EQ(rows.size(), 1u) << run.Wait(1s).err;
    const double scrapes = query("count_over_time(vextrion_coincidences_total[2m])");
    for (int i = 0;
         i < 50 && query("count_over_time(vextrion_coincidences_total[2m])") < scrapes + 2; ++i)
        std::this_thread::sleep_for(100ms);
    const ChannelCounts& c = rows[0].counts;
    ASSERT_GT(c.coincidences, c.delayed);
    const struct {
        const char* series;
        int64_t count;
    } counters[] = {{"vextrion_tube_pulses_total{tube=\"left\"}", c.left},
                    {"vextrion_tube_pulses_total{tube=\"right\"}", c.right},
                    {"vextrion_coincidences_total", c.coincidences},
                    {"vextrion_delayed_coincidences_total", c.delayed}};
    for (const auto& counter : counters)
        EXPECT_EQ(query(std::string("max_over_time(") + counter.series + "[2m])"),
                  static_cast<double>(counter.count))
            << counter.series << "\n"
            << prometheus.Log();
    run.Signal(SIGTERM);
    const ChildResult result = run.Wait(30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace vx::test
