#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "display/scope_view.h"
#include "display/trend_graph.h"
#include "engine/sample_history.h"

namespace vx {
namespace {

// Three blocks of a counter's tone bursts (2 kHz, decaying) over noise, as the history holds
// them.
SampleHistory ToneHistory() {
    SampleHistory h;
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 200.0);
    const int frames = kHistoryBytes / 4;
    for (int f = 0; f < frames; ++f) {
        const int sinceBurst = f % 700;
        const double burst = sinceBurst < 300 ? 20000.0 * std::exp(-sinceBurst / 80.0) *
                                                    std::sin(2.0 * M_PI * 2000.0 * f / 11025.0)
                                              : 0.0;
        const auto v = static_cast<int16_t>(std::lround(burst + noise(rng)));
        WriteSample(&h.storage[static_cast<size_t>(4 * f)], v);
        WriteSample(&h.storage[static_cast<size_t>(4 * f + 2)], v);
    }
    return h;
}

// The per-block scope drawing in Tone shape: a whole 4410-byte block over the 176 columns.
void BM_DrawScopeToneBlock(benchmark::State& state) {
    CounterSettings settings;
    ApplyStartupSettings(settings);
    ScopeView view(settings, nullptr);
    const SampleHistory history = ToneHistory();
    const int32_t start = kBlockBytes - 4 * 55;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            view.DrawScope(&history, start, kBlockBytes, 4, 2, settings.amplitudeZoom, 52, 8));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawScopeToneBlock);

// One segment of the per-minute trace, minute after minute with varying heights.
void BM_TrendSegment(benchmark::State& state) {
    CounterSettings settings;
    ApplyStartupGraphSettings(settings);
    TrendPositions positions;
    TrendGraph graph(settings, positions, nullptr);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> height(0, 207);
    int x = 0, h = 0;
    for (auto _ : state) {
        const int nextX = x == kGraphMinutes ? 0 : x + 1;
        const int nextH = height(rng);
        graph.DrawTraceSegment(Trace::Minute, x, nextX, h, nextH);
        x = nextX;
        h = nextH;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TrendSegment);

// A paint of the graph: the 350 × 223 view and the 26 × 223 strip into a window-sized image.
void BM_GraphPaintCopies(benchmark::State& state) {
    CounterSettings settings;
    ApplyStartupGraphSettings(settings);
    TrendPositions positions;
    TrendGraph graph(settings, positions, nullptr);
    graph.OnGraphScroll(GraphScrollAction::ThumbDrag, 555);
    Canvas window(kWindowWidth, kWindowHeight);
    for (auto _ : state) {
        CopyToWindow(graph.ViewCopy(), window);
        CopyToWindow(graph.StripCopy(), window);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphPaintCopies);

}  // namespace
}  // namespace vx
