#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/block_ring.h"
#include "capture/rate_converter.h"

namespace vx {

// How a sound card that will not record 11025 Hz 16-bit stereo is recorded instead.
struct DeviceFormat {
    int32_t sampleRate = 0;
    int32_t channels = 0;  // 1: 32-bit float frames; 2: 16-bit stereo frames (4 bytes either way)
};

// The sound card's own frames, copied by the audio callback into a ring of their own, are
// converted on a thread of this stage through the recordings' RateConverter and pushed into
// the device's ring as 11025 Hz 16-bit stereo. The callback still only copies.
class RateStage {
  public:
    // Null with `error` set when the format cannot be converted.
    static std::unique_ptr<RateStage> Create(const DeviceFormat& format, BlockRing& out,
                                             std::string* error);
    ~RateStage();
    RateStage(const RateStage&) = delete;
    RateStage& operator=(const RateStage&) = delete;

    // Where the audio callback copies the card's frames.
    BlockRing& Input() { return *input_; }
    void Start();
    // Once it returns, nothing more reaches the device's ring.
    void Stop();

    // Losses before the conversion, in bytes of the converted stream.
    uint64_t BytesLost() const;
    uint64_t InputOverflows() const { return input_->InputOverflows(); }

  private:
    RateStage(const DeviceFormat& format, BlockRing& out, std::unique_ptr<RateConverter> converter);
    void Run();
    void Convert(std::span<const uint8_t> bytes);

    DeviceFormat format_;
    BlockRing& out_;
    std::unique_ptr<RateConverter> converter_;
    int wakeFd_ = -1;
    std::unique_ptr<BlockRing> input_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<float> in_, converted_;
    std::vector<int16_t> shorts_;
    std::vector<uint8_t> bytes_;
};

}  // namespace vx
