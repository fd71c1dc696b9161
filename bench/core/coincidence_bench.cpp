#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/coincidence_counter.h"
#include "engine/pulse_detector.h"
#include "present/meter.h"
#include "quiet_window.h"

namespace vx {
namespace {

using bench::QuietWindow;

// A minute of two tubes at 600 CPM each with noise under them, a tenth of the pulses in both
// tubes at once: the blocks the meter and the two-tube pass see, cut as the device cuts them.
std::vector<CaptureBlock> TwoTubeMinute() {
    constexpr int64_t kFrames = 661'500;
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 300.0);
    std::bernoulli_distribution click(600.0 / kFrames);
    std::bernoulli_distribution both(0.1);
    std::vector<int16_t> samples(2 * kFrames);
    for (int64_t f = 0; f < kFrames; ++f) {
        samples[2 * f] = static_cast<int16_t>(noise(rng));
        samples[2 * f + 1] = static_cast<int16_t>(noise(rng));
    }
    for (int64_t f = 0; f + 3 < kFrames; ++f) {
        for (int t = 0; t < 2; ++t) {
            if (!click(rng)) continue;
            const bool pair = both(rng);
            for (int k = 0; k < 3; ++k) {
                if (t == 0 || pair) samples[2 * (f + k)] = static_cast<int16_t>(12000 >> k);
                if (t == 1 || pair) samples[2 * (f + k) + 1] = static_cast<int16_t>(9000 >> k);
            }
        }
    }
    std::vector<CaptureBlock> blocks(600);
    for (size_t b = 0; b < blocks.size(); ++b) {
        blocks[b].byteCount = kBlockBytes;
        for (int32_t i = 0; i < kBlockBytes / 2; ++i)
            WriteSample(&blocks[b].bytes[static_cast<size_t>(2 * i)],
                        samples[b * (kBlockBytes / 2) + static_cast<size_t>(i)]);
    }
    return blocks;
}

// The meter alone (arg 0) or with the two-tube pass listening (arg 1), per block.
void BM_MeterWithTwoTubes(benchmark::State& state) {
    static const std::vector<CaptureBlock> minute = TwoTubeMinute();
    Meter meter;
    QuietWindow window;
    ManualClock clock(0, {2012, 8, 15, 10, 0, 0});
    ApplyStartupSettings(meter.settings);
    meter.settings.triggerThreshold = 5000;
    meter.window = &window;
    meter.clock = &clock;
    CoincidenceCounter counter(meter, {});
    if (state.range(0) == 1) meter.events.AttachAddition(&counter);
    size_t next = 0;
    for (auto _ : state) {
        meter.block = minute[next];
        next = (next + 1) % minute.size();
        ProcessCapturedBlock(meter);
        benchmark::DoNotOptimize(meter.state.totalCount);
    }
    state.counters["coincidences/min"] =
        benchmark::Counter(static_cast<double>(counter.lifetime().coincidences) * 600.0,
                           benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) == 1 ? "meter + two-tube pass" : "meter alone");
}
BENCHMARK(BM_MeterWithTwoTubes)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vx
