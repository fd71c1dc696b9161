// A gamma probe logged like a tube: `vextrion --headless --spectrum` with its rate file, its
// events, a real Mosquitto broker and a real Prometheus scraping a live run.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "../servers.h"
#include "../subscriber.h"
#include "headless/child_process.h"
#include "headless/probe_recording.h"
#include "headless/run_support.h"
#include "headless/sound_servers.h"
#include "headless/temp_folder.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr double kCps = 300;

// The modelled probe, mono 16-bit at 48 kHz.
void WriteProbe(const std::string& path, int seconds) {
    ProbeModel model;
    model.countRate = kCps;
    ASSERT_TRUE(WriteProbeRecording(path, model, seconds));
}

std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> out;
    for (const std::string& line : Lines(text))
        if (!line.empty()) out.push_back(json::parse(line));
    return out;
}

TEST(ProgramSpectrum, ItsMinutesReachTheRateFileTheEventsAndTheBrokerAlike) {
    TempFolder folder;
    MosquittoBroker broker(folder.path());
    ASSERT_TRUE(broker.Start()) << broker.Log();
    const std::string wav = folder / "probe.wav";
    WriteProbe(wav, 150);
    Subscriber all(broker.port(), "#");
    ASSERT_TRUE(all.WaitSubscribed(kPatience));
    const ChildResult run =
        RunVextrion({"--headless", "--spectrum", "--input", wav, "--spectrum-out",
                     folder / "probe.n42", "--events", folder / "events.jsonl", "--mqtt",
                     broker.Url(), "--id", "Probe", "--mqtt-announce"});
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.err;
    ASSERT_TRUE(all.WaitFor(
        [](const std::vector<Received>& m) {
            return std::any_of(m.begin(), m.end(), [](const Received& r) {
                return r.topic == "vextrion/probe/availability" && r.payload == "offline";
            });
        },
        kPatience));

    // The rate file: its header, then a row per closed minute (150 s less the learning: two).
    const std::vector<std::string> rows = Lines(ReadBytes(folder / "probe-rate.csv"));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "time,minute,counts,real_s,live_s,cps,cps_low,cps_high,rejected");
    std::vector<std::string> minuteRows(rows.begin() + 1, rows.end());
    std::erase(minuteRows, "");
    ASSERT_EQ(minuteRows.size(), 2u) << ReadBytes(folder / "probe-rate.csv");

    const std::vector<json> events = JsonLines(ReadBytes(folder / "events.jsonl"));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.front()["event"], "spectrum_start");
    EXPECT_EQ(events.front()["sample_rate"], 48000);
    EXPECT_EQ(events.back()["event"], "spectrum_stop");
    std::vector<json> states;
    for (const std::string& p : all.PayloadsOn("vextrion/probe/state"))
        states.push_back(json::parse(p));
    ASSERT_EQ(states.size(), 2u);
    std::vector<std::string> brokerEvents = all.PayloadsOn("vextrion/probe/events");
    ASSERT_EQ(brokerEvents.size(), events.size());
    int64_t total = 0;
    for (size_t i = 0; i < 2; ++i) {
        const json& e = events[i + 1];
        const json& s = states[i];
        EXPECT_EQ(e["event"], "spectrum_minute");
        EXPECT_EQ(json::parse(brokerEvents[i + 1]), e);
        EXPECT_EQ(e["minute"], i + 1);
        EXPECT_EQ(s["minute"], i + 1);
        EXPECT_EQ(e["real_s"], 60);
        // The same minute in all three, to the count.
        char row[256];
        std::snprintf(row, sizeof row, ",%zu,%lld,60,", i + 1,
                      static_cast<long long>(e["counts"].get<int64_t>()));
        EXPECT_NE(minuteRows[i].find(row), std::string::npos) << minuteRows[i] << " " << row;
        EXPECT_EQ(minuteRows[i].substr(0, 25), e["time"].get<std::string>());
        EXPECT_EQ(s["counts"], e["counts"]);
        EXPECT_EQ(s["cps"], e["cps"]);
        EXPECT_EQ(s["live_s"], e["live_s"]);
        total += s["counts"].get<int64_t>();
        EXPECT_EQ(s["counts_total"], total);
        // Accepted over live time is the probe's rate.
        EXPECT_NEAR(s["cps"].get<double>(), kCps, 0.04 * kCps) << s;
        EXPECT_LT(s["cps_low"].get<double>(), s["cps"].get<double>());
        EXPECT_GT(s["cps_high"].get<double>(), s["cps"].get<double>());
        EXPECT_GT(s["rejected_share"].get<double>(), 0.0);
    }
    // Its own sensors, announced as a counter of its own.
    const auto configs = all.PayloadsOn("homeassistant/sensor/vextrion_probe/cps/config");
    ASSERT_FALSE(configs.empty());
    EXPECT_EQ(json::parse(configs.back())["state_topic"], "vextrion/probe/state");
    EXPECT_TRUE(all.PayloadsOn("homeassistant/sensor/vextrion_probe/cpm/config").empty());
    // The meter's data file and log are not made: no meter ran.
    EXPECT_FALSE(std::filesystem::exists(folder / "gc"));
}

TEST(ProgramSpectrum, PrometheusScrapesALiveProbesRate) {
    TempFolder folder;
    const std::string wav = folder / "probe.wav";
    WriteProbe(wav, 60);
    PulseServer pulse(folder.path(), {"vxprobe"}, "rate=48000 channels=1 format=s16le");
    ASSERT_TRUE(pulse.Start());
    ChildProcess player({"/usr/bin/paplay", "-d", "vxnull", wav}, pulse.env());
    const int port = FreePort();
    std::vector<std::string> env = pulse.env();
    env.push_back("TZ=UTC");
    ChildProcess run(
        {kVextrion, "--headless", "--spectrum", "--device", "vxprobe", "--rate", "48000",
         "--spectrum-out", folder / "live.n42", "--metrics", "127.0.0.1:" + std::to_string(port)},
        env);
    ASSERT_TRUE(WaitForPort(port, 20s)) << run.Wait(1s).err;

    PrometheusServer prometheus(folder.path(), "probe", {port});
    ASSERT_TRUE(prometheus.Start()) << prometheus.Log();
    const auto query = [&](const std::string& q) { return prometheus.Query(q); };
    // Once the shape is learnt the spectrum's time runs; over 8 s of it, its rates are the
    // sound's own second per second and the probe's pulses.
    const std::string realRate = "rate(vextrion_spectrum_real_seconds_total[8s])";
    double real = -1, accepted = -1, live = -1;
    for (int i = 0; i < 400; ++i) {
        if (query("count_over_time(vextrion_spectrum_real_seconds_total[10s])") >= 10 &&
            query("min_over_time(vextrion_spectrum_real_seconds_total[10s])") > 0) {
            real = query(realRate);
            live = query("rate(vextrion_spectrum_live_seconds_total[8s])");
            accepted = query("rate(vextrion_spectrum_pulses_total{result=\"accepted\"}[8s])");
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_NEAR(real, 1.0, 0.1) << prometheus.Log();
    // Accepted pulses over live time: the probe's rate, within what 8 s of counts allow.
    ASSERT_GT(live, 0.5);
    EXPECT_NEAR(accepted / live, kCps, 0.1 * kCps);
    run.Signal(SIGTERM);
    const ChildResult result = run.Wait(20s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace vx::test
