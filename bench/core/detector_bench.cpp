/*
 * Times the meter's whole handling of one captured block, with a quiet window and a manual clock
 * in place of the real ones. One block is built from a fixed seed before the timing and fed in
 * again on each pass.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "engine/pulse_detector.h"
#include "present/meter.h"
#include "quiet_window.h"

namespace vx {
namespace {

using bench::QuietWindow;

// A full block of noise with 20 clicks, conditioned and scanned.
void BM_ConditionAndDetect(benchmark::State& state) {
    Meter meter;
    QuietWindow window;
    ManualClock clock(0, {2012, 8, 15, 10, 0, 0});
    ApplyStartupSettings(meter.settings);
    meter.settings.dcOffset = 12;
    meter.window = &window;
    meter.clock = &clock;
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 300.0);
    CaptureBlock source;
    source.byteCount = kBlockBytes;
    for (int f = 0; f < 1102; ++f) {
        // A click fills the first 3 of each 55 frames: 0 to 2, 55 to 57 and so on.
        const bool click = f % 55 < 3;
        const auto v = static_cast<int16_t>(click ? 20000 : noise(rng));
        WriteSample(&source.bytes[f * 4], v);
        WriteSample(&source.bytes[f * 4 + 2], v);
    }
    for (auto _ : state) {
        // Each pass starts from the same samples; this copy is part of the measured time.
        meter.block = source;
        ProcessCapturedBlock(meter);
        benchmark::DoNotOptimize(meter.state.totalCount);
    }
    state.counters["pulses/block"] = benchmark::Counter(static_cast<double>(meter.state.totalCount),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ConditionAndDetect);

}  // namespace
}  // namespace vx
