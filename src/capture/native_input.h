#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vx {

class PortAudioHost;

// A lock-free single-producer/single-consumer ring of one channel's samples: the audio callback
// copies the chosen channel out of its interleaved frames and wakes the reader through an
// eventfd; it never blocks, locks or allocates. Samples that do not fit are counted as lost.
class SampleRing {
  public:
    explicit SampleRing(size_t capacity);
    ~SampleRing();
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    void PushChannel(const float* frames, size_t count, int32_t stride, int32_t channel);
    // Takes up to out.size() samples; the number taken.
    size_t Pop(std::span<float> out);
    int Fd() const { return wakeFd_; }
    void ClearWake() const;
    uint64_t Lost() const { return lost_.load(std::memory_order_relaxed); }
    uint64_t Overflows() const { return overflows_.load(std::memory_order_relaxed); }
    void CountOverflow() { overflows_.fetch_add(1, std::memory_order_relaxed); }

  private:
    std::vector<float> data_;
    int wakeFd_ = -1;
    alignas(64) std::atomic<uint64_t> head_{0};
    alignas(64) std::atomic<uint64_t> tail_{0};
    std::atomic<uint64_t> lost_{0};
    std::atomic<uint64_t> overflows_{0};
};

// One sound-card input at the card's own rate, one of its channels, as 32-bit float: nothing is
// converted (a scintillator's pulses last tens of microseconds).
class NativeInput {
  public:
    // Input `n` of `host` (as listed); `rate` 0 takes the highest of 192, 96, 48 and 44.1 kHz
    // the card gives; `channel` counts from 0. Null with `error` set when the card refuses.
    static std::unique_ptr<NativeInput> Open(PortAudioHost& host, int32_t n, int32_t rate,
                                             int32_t channel, std::string* error);
    ~NativeInput();
    NativeInput(const NativeInput&) = delete;
    NativeInput& operator=(const NativeInput&) = delete;

    bool Start();
    void Stop();
    int32_t SampleRate() const { return rate_; }
    SampleRing& Ring() { return ring_; }
    // The stream callback's whole work: the chosen channel into the ring.
    void Deliver(const float* frames, unsigned long count, bool overflow);

  private:
    NativeInput(int32_t rate, int32_t channels, int32_t channel);

    void* stream_ = nullptr;
    int32_t rate_;
    int32_t channels_;
    int32_t channel_;
    SampleRing ring_;
};

// A recording read at its own rate, one channel of it, as float (libsndfile).
class NativeRecording {
  public:
    static std::unique_ptr<NativeRecording> Open(const std::string& path, int32_t channel,
                                                 std::string* error);
    ~NativeRecording();
    NativeRecording(const NativeRecording&) = delete;
    NativeRecording& operator=(const NativeRecording&) = delete;

    // The next samples of the channel; 0 at the end or after a read error (Error() says).
    size_t Read(std::span<float> out);
    int32_t SampleRate() const { return rate_; }
    int64_t Frames() const { return frames_; }
    int64_t FramesRead() const { return read_; }
    const std::string& Error() const { return error_; }

  private:
    NativeRecording() = default;
    void* file_ = nullptr;
    std::string path_;
    int32_t rate_ = 0;
    int32_t channels_ = 0;
    int32_t channel_ = 0;
    int64_t frames_ = 0;
    int64_t read_ = 0;
    std::vector<float> frameBuffer_;
    std::string error_;
};

}  // namespace vx
