// The whole per-block work of the real main window, offscreen: the drain, the engine, the
// panel texts, the scope drawing and the repaint it asks for.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/gui_font.h"
#include "app/main_window.h"
#include "log/temp_folder.h"
#include "scripted_device.h"
#include "support/signals.h"

namespace {

using vx::test::ScriptedDevice;

// Noise of a few hundred units with `clicks` short pulses per block.
vx::CaptureBlock NoisyBlock(int clicks, uint32_t seed) {
    const size_t frames = vx::kBlockBytes / vx::kBlockAlign + 1;
    vx::test::SignalBuilder signal(frames);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-300, 300);
    for (size_t i = 0; i < frames; ++i) {
        signal.left(i) = static_cast<int16_t>(noise(random));
        signal.right(i) = static_cast<int16_t>(noise(random));
    }
    for (int c = 0; c < clicks; ++c) signal.Click(40 + static_cast<size_t>(c) * 50, 3, 20000);
    return vx::test::CutBlocks(signal.Bytes()).front();
}

class NullPresenter final : public vx::MessagePresenter {
  public:
    void Show(QWidget*, std::string_view, std::string_view, vx::MessageIcon) override {}
};
class NullViewer final : public vx::FileViewer {
  public:
    bool Open(const std::string&) override { return true; }
};

void PerBlock(benchmark::State& state, int clicks, bool measuring) {
    vx::test::TempFolder folder;
    vx::ManualClock clock(1000, {2012, 8, 15, 10, 0, 0});
    NullPresenter messages;
    NullViewer viewer;
    vx::WindowSetup setup;
    setup.programFolder = folder.Slash();
    setup.clock = &clock;
    setup.messages = &messages;
    setup.viewer = &viewer;
    setup.watchSignals = false;
    auto device = std::make_unique<ScriptedDevice>();
    ScriptedDevice* dev = device.get();
    setup.input = std::move(device);
    vx::MainWindow window(std::move(setup));
    if (window.Startup() != vx::StartupResult::Capturing) {
        state.SkipWithError("startup failed");
        return;
    }
    if (measuring) window.OnCommand(vx::kIdStart, vx::kNotifyClicked);
    QCoreApplication::processEvents();

    std::vector<vx::CaptureBlock> blocks;
    for (uint32_t i = 0; i < 16; ++i) blocks.push_back(NoisyBlock(clicks, i));
    std::vector<double> micros, drainMicros;
    size_t n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        dev->Push(blocks[n++ % blocks.size()]);
        clock.Advance(100);
        window.DrainCapture();
        const auto t1 = std::chrono::steady_clock::now();
        // The repaint the block asked for, as the event loop would run it.
        QCoreApplication::processEvents();
        const auto t2 = std::chrono::steady_clock::now();
        drainMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        micros.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["median_us"] = median(micros);
    state.counters["p99_us"] = micros.empty() ? 0.0 : micros[micros.size() * 99 / 100];
    state.counters["drain_median_us"] = median(drainMicros);
    window.RunClosing();
}

// Idle: capturing, no measurement, a quiet line (the scope is redrawn every block).
void BM_BlockIdle(benchmark::State& state) {
    PerBlock(state, 0, false);
}
// A measurement with one click in every block (600 CPM).
void BM_BlockMeasuringOneClick(benchmark::State& state) {
    PerBlock(state, 1, true);
}
// A hot source: 20 clicks in every block, minutes and runs closing, log records written.
void BM_BlockMeasuringTwentyClicks(benchmark::State& state) {
    PerBlock(state, 20, true);
}

// 1200 blocks span two closed minutes, so their records and graph segments are included.
BENCHMARK(BM_BlockIdle)->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockMeasuringOneClick)->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockMeasuringTwentyClicks)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vx::InstallGuiLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
