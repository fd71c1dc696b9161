/*
 * Converts a sound card's own frames to the recording rate on a separate thread. Frames wait in an
 * input ring, whose eventfd wakes Run; Convert turns each piece into floats, resamples it, and
 * pushes 16-bit stereo into the caller's ring. That ring is held by reference, so it must outlive
 * the stage.
 */
#include "capture/rate_stage.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "engine/capture_format.h"

namespace vx {

namespace {

constexpr double kInputSeconds = 2.0;  // the converter thread only needs to keep up on average
constexpr int kPollMs = 50;

}  // namespace

std::unique_ptr<RateStage> RateStage::Create(const DeviceFormat& format, BlockRing& out,
                                             std::string* error) {
    if (format.channels != 1 && format.channels != 2) {
        if (error) *error = std::to_string(format.channels) + " channels cannot be recorded";
        return nullptr;
    }
    std::unique_ptr<RateConverter> converter =
        RateConverter::Create(format.sampleRate, format.channels, error);
    if (!converter) return nullptr;
    return std::unique_ptr<RateStage>(new RateStage(format, out, std::move(converter)));
}

RateStage::RateStage(const DeviceFormat& format, BlockRing& out,
                     std::unique_ptr<RateConverter> converter)
    : format_(format), out_(out), converter_(std::move(converter)) {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // At 48000 Hz this is 384000 bytes; in pairs of 4410-byte blocks that is 43.5, rounded up to
    // 44 pairs, so 88 blocks.
    const double bytes = format.sampleRate * double(kBlockAlign) * kInputSeconds;
    // An even number of blocks: a whole number of 4-byte frames, so none straddles the wrap.
    const auto blocks = static_cast<int32_t>(std::ceil(bytes / (2 * kBlockBytes))) * 2;
    input_ = std::make_unique<BlockRing>(blocks, wakeFd_);
}

RateStage::~RateStage() {
    // The thread polls wakeFd_, so it must be joined before the descriptor is closed.
    Stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void RateStage::Start() {
    // Assigning over a joinable std::thread would terminate the program.
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void RateStage::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

uint64_t RateStage::BytesLost() const {
    // At 44100 Hz, 16000 lost bytes are 4000 frames, which become 1000 frames or 4000 bytes after
    // conversion.
    const double frames = static_cast<double>(input_->BytesLost() / kBlockAlign);
    return static_cast<uint64_t>(std::llround(frames * converter_->Ratio())) * kBlockAlign;
}

void RateStage::Run() {
    while (!stop_.load()) {
        // Stop does not signal the descriptor, so the timeout bounds how long an idle thread takes
        // to see stop_.
        pollfd fd{wakeFd_, POLLIN, 0};
        ::poll(&fd, 1, kPollMs);
        // Cleared before draining: clearing afterwards could erase a wake for frames that arrived
        // meanwhile.
        input_->ClearWake();
        // Everything waiting, in the ring's contiguous pieces.
        for (size_t n = input_->Readable(); n > 0 && !stop_.load(); n = input_->Readable()) {
            const std::span<const uint8_t> piece = input_->Front(n);
            Convert(piece);
            // Released only after Convert, which reads straight from the ring's memory.
            input_->Consume(piece.size());
        }
    }
}

void RateStage::Convert(std::span<const uint8_t> bytes) {
    const size_t frames = bytes.size() / kBlockAlign;
    const auto channels = static_cast<size_t>(format_.channels);
    in_.resize(frames * channels);
    if (channels == 2) {
        for (size_t i = 0; i < frames * 2; ++i)
            in_[i] = static_cast<float>(ReadSample(bytes.data() + 2 * i)) / 32768.0f;
    } else {
        std::memcpy(in_.data(), bytes.data(), frames * sizeof(float));
    }
    converted_.clear();
    converter_->Convert(in_.data(), frames, converted_);
    shorts_.resize(converted_.size());
    FloatToShort(converted_.data(), shorts_.data(), converted_.size());
    const size_t made = converted_.size() / channels;
    bytes_.resize(made * kBlockAlign);
    for (size_t i = 0; i < made; ++i) {
        WriteSample(&bytes_[i * kBlockAlign], shorts_[i * channels]);
        // With one channel this index equals the one above, so mono lands on both sides.
        WriteSample(&bytes_[i * kBlockAlign + 2], shorts_[i * channels + channels - 1]);
    }
    // A full ring counts what it drops, as it does for a card recording 11025 Hz itself.
    out_.Push(bytes_);
}

}  // namespace vx
