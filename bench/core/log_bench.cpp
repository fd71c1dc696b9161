#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "engine/minute_measurement.h"
#include "engine/run_measurement.h"
#include "engine/summary.h"
#include "log/device_tag.h"
#include "log/log_records.h"
#include "log/log_writer.h"
#include "quiet_window.h"
#include "session/meter_station.h"

namespace vx {
namespace {

using bench::QuietWindow;

std::string TempFile() {
    std::string path = (std::filesystem::temp_directory_path() / "vx-bench-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd >= 0) ::close(fd);
    return path;
}

// One 5-minute record to the disk: encode, write, data sync. At most a few per minute.
void BM_WriteLogRecord(benchmark::State& state) {
    QuietWindow window;
    LogWriter log;
    const std::string path = TempFile();
    if (!log.Create(path, nullptr)) state.SkipWithError("cannot create the file");
    const std::array<int32_t, 5> counts{120, 130, 125, 118, 122};
    const std::string record = MinuteBlockRecord("10:00:00", counts, 0.82);
    for (auto _ : state) log.WriteLogRecord(record);
    log.Close();
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteLogRecord)->Unit(benchmark::kMicrosecond);

void BM_RunBlockRecord(benchmark::State& state) {
    const std::array<double, 10> runs{40.0, 41.2, 39.5, 40.1, 38.9, 40.4, 40.0, 39.8, 40.3, 39.8};
    for (auto _ : state) benchmark::DoNotOptimize(RunBlockRecord("10:00:00", runs, 1.0));
}
BENCHMARK(BM_RunBlockRecord);

void BM_DeviceTag(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DeviceTag("マイク (USB Audio Device)"));
}
BENCHMARK(BM_DeviceTag);

// The engine with the panels' presenter listening, as in the program (no log file is open).
struct BenchMeter {
    BenchMeter() : clock(0, {2012, 8, 15, 10, 0, 0}), station(meter, window, clock) {
        ApplyStartupSettings(meter.settings);
        ApplyStartupGraphSettings(meter.settings);
        meter.state.measuring = true;
    }
    Meter meter;
    QuietWindow window;
    ManualClock clock;
    MeterStation station;
};

// A whole minute of the per-minute measurement: 599 quiet block ends and one minute close
// (a block close every fifth minute), without a log.
void BM_MinuteOfBlocks(benchmark::State& state) {
    BenchMeter b;
    for (auto _ : state) {
        for (int i = 0; i < kBlocksPerMinute; ++i) {
            ++b.meter.state.blocksThisMinute;
            CloseMinute(b.meter);
        }
    }
}
BENCHMARK(BM_MinuteOfBlocks)->Unit(benchmark::kMicrosecond);

// One fixed-count pulse that ends a run (every run end, a block close every tenth).
void BM_RunEnd(benchmark::State& state) {
    BenchMeter b;
    b.meter.settings.fixedCountTarget = 10;
    for (auto _ : state) {
        b.meter.state.runCount = 9;
        b.clock.Advance(1000);
        CountRunPulse(b.meter);
    }
}
BENCHMARK(BM_RunEnd);

void BM_WriteSummary(benchmark::State& state) {
    BenchMeter b;
    for (auto _ : state) {
        b.meter.state.minuteIndex = 2;
        b.meter.state.runIndex = 3;
        b.meter.state.minutesTotal = 7;
        b.meter.state.runsTotal = 11;
        b.meter.state.runSecondsSum = 440.0;
        WriteSummary(b.meter, SummaryKind::Break, true);
    }
}
BENCHMARK(BM_WriteSummary);

}  // namespace
}  // namespace vx
