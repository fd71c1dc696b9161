// The counting thread's share of the fleet outputs, per block: the metrics snapshot, the alarm
// watcher, and (per minute, so a 600th of it per block) the MQTT state and event queued; and
// the metrics page a scrape gets, on the server's thread.
#include <benchmark/benchmark.h>

#include "engine/counter_settings.h"
#include "engine/measurement_events.h"
#include "fleet/alarm_watcher.h"
#include "fleet/metrics_feeder.h"
#include "fleet/metrics_server.h"
#include "fleet/mqtt_link.h"
#include "fleet/mqtt_publisher.h"

namespace vx {
namespace {

class StillClock final : public Clock {
  public:
    uint32_t NowMs() override { return 0; }
    LocalTime Now() override { return {2026, 1, 2, 3, 4, 5, 0}; }
};

CounterSettings Settings() {
    CounterSettings s;
    ApplyStartupSettings(s);
    return s;
}

BlockScanned Block(int64_t i) {
    BlockScanned b;
    b.pulsesInBlock = i % 4 == 0 ? 1 : 0;
    b.byteCount = kBlockBytes;
    b.deadFrames = 5;
    return b;
}

void BM_MetricsPerBlock(benchmark::State& state) {
    const CounterSettings settings = Settings();
    MetricsServer server("Simulated GM tube", "1.05");
    std::string error;
    if (!server.Start({"127.0.0.1", 0}, &error)) state.SkipWithError(error.c_str());
    MetricsFeeder feeder(server, settings);
    int64_t i = 0;
    for (auto _ : state) feeder.OnBlockScanned(Block(i++));
}
BENCHMARK(BM_MetricsPerBlock);

void BM_AlarmWatcherPerBlock(benchmark::State& state) {
    const CounterSettings settings = Settings();
    StillClock clock;
    AlarmWatcher watcher(settings, clock);
    watcher.SetLevels({0.5, 1.0});
    int64_t i = 0;
    for (auto _ : state) watcher.OnBlockScanned(Block(i++));
}
BENCHMARK(BM_AlarmWatcherPerBlock);

// A closed minute as the broker gets it: the state and the event queued, to be formatted on the
// link's thread. The link is not started, so this is the counting thread's cost alone.
void BM_MqttPerMinute(benchmark::State& state) {
    const CounterSettings settings = Settings();
    StillClock clock;
    AlarmWatcher watcher(settings, clock);
    MqttOptions options;
    options.id = "bench";
    MqttLink link(options, nullptr);
    MqttPublisher publisher(link, watcher);
    MinuteClosed m;
    m.count = 121;
    m.cpm = 121;
    m.dose = 121.0 / 150.0;
    m.conversionFactor = 150;
    m.time = clock.Now();
    for (auto _ : state) {
        ++m.number;
        publisher.OnMinuteClosed(m);
    }
}
BENCHMARK(BM_MqttPerMinute);

void BM_MetricsPage(benchmark::State& state) {
    MetricsSnapshot s;
    s.pulsesTotal = 123456789;
    s.cpm1m = 121.5;
    s.cpm5m = 118.25;
    s.usvH = 0.81;
    s.deadTimeSeconds = 6.0 / 11025.0;
    for (auto _ : state) benchmark::DoNotOptimize(FormatMetrics(s, "Simulated GM tube", "1.05"));
}
BENCHMARK(BM_MetricsPage);

}  // namespace
}  // namespace vx
