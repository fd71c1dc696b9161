#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "capture/block_ring.h"
#include "capture/capture_device.h"
#include "capture/portaudio_host.h"
#include "capture/recording_reader.h"
#include "capture/simulated_tube.h"

// GCC pairs the inlined replacement operators below with malloc/free and warns falsely.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<uint64_t> gAllocations{0};

}  // namespace

// Counts every allocation, so a benchmark can show the callback side makes none.
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace vx {
namespace {

// One block through the capture path: PortAudio-sized callbacks copy it into the ring, then the
// GUI side takes it into the CaptureBlock and hands the ring space back.
void BM_CallbackToBlock(benchmark::State& state) {
    const auto callbackFrames = static_cast<unsigned long>(state.range(0));
    BlockRing ring(60, -1);
    std::vector<uint8_t> input(callbackFrames * kBlockAlign);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 31);
    CaptureBlock block;
    uint64_t callbackAllocations = 0;
    for (auto _ : state) {
        while (ring.Readable() < static_cast<size_t>(kBlockBytes)) {
            const uint64_t before = gAllocations.load(std::memory_order_relaxed);
            CopyCapturedFrames(ring, input.data(), callbackFrames, false);
            callbackAllocations += gAllocations.load(std::memory_order_relaxed) - before;
        }
        const auto filled = ring.Front(kBlockBytes);
        std::memcpy(block.bytes.data(), filled.data(), filled.size());
        block.byteCount = static_cast<int32_t>(filled.size());
        ring.Consume(kBlockBytes);
        benchmark::DoNotOptimize(block.bytes.data());
    }
    state.counters["callbackAllocations"] = static_cast<double>(callbackAllocations);
    state.counters["lostBytes"] = static_cast<double>(ring.BytesLost());
}
BENCHMARK(BM_CallbackToBlock)->Arg(64)->Arg(256)->Arg(1102);

// A minute of recording at `rate` Hz with `channels` channels, written once.
std::string MakeFile(int rate, int channels) {
    const std::string path = "/tmp/vx-capture-bench-" + std::to_string(rate) + "-" +
                             std::to_string(channels) + "-" + std::to_string(::getpid()) + ".wav";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<short> samples(static_cast<size_t>(rate) * 60 * static_cast<size_t>(channels));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<short>(i % 997 == 0 ? 20000 : (i * 7919) % 401 - 200);
    }
    sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(f);
    return path;
}

// Reading a whole recording into blocks; the "xRealTime" counter is seconds of sound per second.
void BM_ReadRecording(benchmark::State& state) {
    const std::string path =
        MakeFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CaptureBlock block;
    int64_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        auto reader = RecordingReader::Open(path, &error);
        if (!reader) {
            state.SkipWithError(error.c_str());
            break;
        }
        while (reader->NextBlock(block)) bytes += block.byteCount;
    }
    ::unlink(path.c_str());
    state.counters["xRealTime"] = benchmark::Counter(
        static_cast<double>(bytes) / (kSampleRate * kBlockAlign), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadRecording)
    ->Args({44100, 1})
    ->Args({48000, 1})
    ->Args({11025, 2})
    ->Unit(benchmark::kMillisecond);

// One block of the simulated tube, as its pacing thread makes it ten times a second.
void BM_SimulatedTubeBlock(benchmark::State& state) {
    SimulatedTube tube({kDefaultSimulatorCpm, 1});
    CaptureBlock block;
    for (auto _ : state) {
        tube.NextBlock(block);
        benchmark::DoNotOptimize(block.bytes.data());
    }
    state.counters["pulses"] = static_cast<double>(tube.PulsesEmitted());
}
BENCHMARK(BM_SimulatedTubeBlock);

}  // namespace
}  // namespace vx
