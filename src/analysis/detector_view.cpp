/*
 * Cuts a stream into capture-sized blocks, the last one possibly shorter, and runs the engine's
 * own code over them. One path conditions each block and keeps the larger channel sample of every
 * frame; the other feeds a private meter and reads its total. Both go in stream order, since state
 * carries from block to block.
 */
#include "analysis/detector_view.h"

#include <algorithm>

#include "capture/capture_device.h"
#include "engine/meter.h"
#include "engine/pulse_detector.h"

namespace vx {

namespace {

template <typename Each>
void ForEachBlock(std::span<const uint8_t> stream, Each each) {
    for (size_t at = 0; at < stream.size(); at += kBlockBytes)
        each(stream.subspan(at, std::min<size_t>(kBlockBytes, stream.size() - at)));
}

}  // namespace

std::vector<int16_t> DetectorView(std::span<const uint8_t> stream,
                                  const CounterSettings& settings) {
    std::vector<int16_t> view;
    view.reserve(stream.size() / kBlockAlign);
    CaptureBlock block;
    // Shared by all blocks, so conditioning runs on across their borders instead of restarting at
    // each.
    SampleHistory history;
    ForEachBlock(stream, [&](std::span<const uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), block.bytes.begin());
        block.byteCount = static_cast<int32_t>(bytes.size());
        ConditionBlock(block, history, settings);
        // Whole frames only: 4410 bytes at 4 a frame give 1102, and the 2 left over are skipped,
        // so view indices drift from stream offsets.
        const int32_t frames = block.byteCount / kBlockAlign;
        for (int32_t i = 0; i < frames; ++i) {
            const uint8_t* frame = block.bytes.data() + i * kBlockAlign;
            view.push_back(std::max(ReadSample(frame), ReadSample(frame + kBlockAlign / 2)));
        }
    });
    return view;
}

UnwatchedMeter::UnwatchedMeter(const CounterSettings& settings) {
    meter.settings = settings;
    // Points into this same object, which therefore must not be copied or moved.
    meter.clock = &clock;
    PrepareCapture(meter);
}

int64_t CountPulses(std::span<const uint8_t> stream, const CounterSettings& settings) {
    UnwatchedMeter unwatched(settings);
    Meter& meter = unwatched.meter;
    ForEachBlock(stream,
                 [&](std::span<const uint8_t> bytes) { OnBlockFilled(meter, bytes, [] {}); });
    // Has to precede reading the total, or the last block's pulses could be missing.
    ScanLastBlock(meter);
    return meter.state.totalCount;
}

}  // namespace vx
