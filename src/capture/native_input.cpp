/*
 * Captures one chosen channel as float samples, either live from a PortAudio input or from a file
 * through libsndfile, at the source's own rate. Live sound travels from PortAudio's callback
 * through Deliver into a SampleRing, and a reader on another thread waits on the ring's descriptor
 * and takes samples out with Pop. The two threads share nothing but the ring, whose head only the
 * callback moves and whose tail only the reader moves. An input is opened, then started, and
 * stopping it closes the stream for good. A recording needs no ring or thread, since Read pulls
 * straight from the file.
 */
#include "capture/native_input.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "capture/portaudio_host.h"
#include "capture/sound_libraries.h"

namespace vx {

SampleRing::SampleRing(size_t capacity)
    : data_(capacity), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SampleRing::~SampleRing() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Head and tail are running counts that never wrap back to zero; only the index into the data is
// reduced modulo the capacity. In a ring of 10 with head 23 and tail 17, 6 samples wait, 4 fit,
// and the next one goes to slot 3. When more arrive than fit, the oldest are kept and the rest of
// this batch is dropped and counted.
void SampleRing::PushChannel(const float* frames, size_t count, int32_t stride, int32_t channel) {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    const size_t room = data_.size() - static_cast<size_t>(head - tail);
    const size_t take = std::min(room, count);
    for (size_t i = 0; i < take; ++i)
        data_[static_cast<size_t>((head + i) % data_.size())] =
            frames[i * static_cast<size_t>(stride) + static_cast<size_t>(channel)];
    // Release order publishes the samples written above: a reader that sees the new head also sees
    // them.
    head_.store(head + take, std::memory_order_release);
    if (take < count) lost_.fetch_add(count - take, std::memory_order_relaxed);
    // Waking comes after the head has moved, so a woken reader finds the samples. The descriptor
    // is non-blocking, so this write cannot hold up the audio callback.
    if (wakeFd_ >= 0 && take > 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

size_t SampleRing::Pop(std::span<float> out) {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    const uint64_t head = head_.load(std::memory_order_acquire);
    const size_t take = std::min(out.size(), static_cast<size_t>(head - tail));
    for (size_t i = 0; i < take; ++i)
        out[i] = data_[static_cast<size_t>((tail + i) % data_.size())];
    // Only now may the producer overwrite these slots; moving the tail before the copy would let
    // it write into samples still being read.
    tail_.store(tail + take, std::memory_order_release);
    return take;
}

// One read resets the eventfd's counter however many pushes raised it, and returns at once when it
// is zero. Clear before popping: a push landing between a last Pop and the clear would lose its
// wake.
void SampleRing::ClearWake() const {
    uint64_t count = 0;
    if (wakeFd_ >= 0) [[maybe_unused]]
        const ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

namespace {

// Two seconds of sound at any rate the input takes.
constexpr size_t kRingSamples = 2 * 192000;
constexpr double kCallbackSeconds = 0.05;

}  // namespace

NativeInput::NativeInput(int32_t rate, int32_t channels, int32_t channel)
    : rate_(rate), channels_(channels), channel_(channel), ring_(kRingSamples) {}

NativeInput::~NativeInput() {
    // The stream has to be gone before the ring is destroyed, because the callback writes into it.
    Stop();
}

void NativeInput::Deliver(const float* frames, unsigned long count, bool overflow) {
    if (overflow) ring_.CountOverflow();
    // The channel count is the stride between frames: with 2 channels and channel 1, samples 1, 3,
    // 5 and so on are taken.
    if (frames != nullptr) ring_.PushChannel(frames, count, channels_, channel_);
}

namespace {

int OnNativeAudio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                  PaStreamCallbackFlags flags, void* user) {
    static_cast<NativeInput*>(user)->Deliver(static_cast<const float*>(input), frames,
                                             (flags & paInputOverflow) != 0);
    return paContinue;
}

}  // namespace

std::unique_ptr<NativeInput> NativeInput::Open(PortAudioHost& host, int32_t n, int32_t rate,
                                               int32_t channel, std::string* error) {
    if (n < 0 || n >= host.InputCount() || !host.Ready()) {
        *error = "no such sound input";
        return nullptr;
    }
    if (!LoadPortAudio(error)) return nullptr;
    // The host lists the inputs in PortAudio's order: the n-th device that records.
    int paIndex = -1;
    // `seen` counts recording devices only: if devices 0 and 2 record and 1 only plays, input 1 is
    // PortAudio's device 2.
    for (int i = 0, seen = 0; i < PortAudioApi().Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = PortAudioApi().Pa_GetDeviceInfo(i);
        if (info == nullptr || info->maxInputChannels <= 0) continue;
        if (seen++ == n) {
            paIndex = i;
            break;
        }
    }
    const PaDeviceInfo* info = paIndex >= 0 ? PortAudioApi().Pa_GetDeviceInfo(paIndex) : nullptr;
    if (info == nullptr) {
        *error = "the sound devices changed since they were listed";
        return nullptr;
    }
    if (channel < 0 || channel >= info->maxInputChannels) {
        *error = host.InputName(n) + " has " + std::to_string(info->maxInputChannels) +
                 " input channel(s), not a channel " + std::to_string(channel + 1);
        return nullptr;
    }
    PaStreamParameters params{};
    params.device = paIndex;
    // Just enough channels to reach the chosen one: channel 1 opens two.
    params.channelCount = channel + 1;
    params.sampleFormat = paFloat32;
    // At least 0.1 s, room for two callback buffers.
    params.suggestedLatency = std::max(info->defaultHighInputLatency, 2 * kCallbackSeconds);
    std::vector<int32_t> rates;
    if (rate > 0)
        rates.push_back(rate);
    else
        rates = {192000, 96000, 48000, 44100};
    for (int32_t r : rates) {
        if (PortAudioApi().Pa_IsFormatSupported(&params, nullptr, r) != paFormatIsSupported)
            continue;
        // Built before the stream because its address becomes the callback's user data; it lives
        // on the heap, so handing over the pointer does not move it.
        std::unique_ptr<NativeInput> in(new NativeInput(r, channel + 1, channel));
        PaStream* stream = nullptr;
        const auto frames = static_cast<unsigned long>(r * kCallbackSeconds);
        const PaError e = PortAudioApi().Pa_OpenStream(
            &stream, &params, nullptr, r, frames, paClipOff | paDitherOff, OnNativeAudio, in.get());
        // A rate that passed the format check can still fail to open; the next lower one is then
        // tried, unless the caller fixed the rate.
        if (e != paNoError) continue;
        in->stream_ = stream;
        return in;
    }
    *error = host.InputName(n) + ": records at none of the rates " +
             (rate > 0 ? std::to_string(rate) : std::string("192000, 96000, 48000, 44100")) + " Hz";
    return nullptr;
}

bool NativeInput::Start() {
    return stream_ != nullptr &&
           PortAudioApi().Pa_StartStream(static_cast<PaStream*>(stream_)) == paNoError;
}

// Abort discards pending buffers instead of waiting for them. Clearing the pointer makes a second
// call harmless, and Start returns false from then on.
void NativeInput::Stop() {
    if (stream_ == nullptr) return;
    PortAudioApi().Pa_AbortStream(static_cast<PaStream*>(stream_));
    PortAudioApi().Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
}

std::unique_ptr<NativeRecording> NativeRecording::Open(const std::string& path, int32_t channel,
                                                       std::string* error) {
    std::string why;
    if (!LoadSndfile(&why)) {
        *error = path + ": " + why;
        return nullptr;
    }
    // libsndfile expects the format field to be zero when opening a file for reading.
    SF_INFO info{};
    SNDFILE* file = SndfileApi().sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        *error = path + ": " + SndfileApi().sf_strerror(nullptr);
        return nullptr;
    }
    if (channel < 0 || channel >= info.channels) {
        SndfileApi().sf_close(file);
        *error = path + " has " + std::to_string(info.channels) + " channel(s), not a channel " +
                 std::to_string(channel + 1);
        return nullptr;
    }
    std::unique_ptr<NativeRecording> r(new NativeRecording());
    r->file_ = file;
    r->path_ = path;
    r->rate_ = info.samplerate;
    r->channels_ = info.channels;
    r->channel_ = channel;
    r->frames_ = info.frames;
    return r;
}

NativeRecording::~NativeRecording() {
    if (file_ != nullptr) SndfileApi().sf_close(static_cast<SNDFILE*>(file_));
}

size_t NativeRecording::Read(std::span<float> out) {
    if (file_ == nullptr || !error_.empty()) return 0;
    frameBuffer_.resize(out.size() * static_cast<size_t>(channels_));
    const sf_count_t got = SndfileApi().sf_readf_float(
        static_cast<SNDFILE*>(file_), frameBuffer_.data(), static_cast<sf_count_t>(out.size()));
    // Zero frames means either the end or a failure; only the library's error state tells them
    // apart. A stored error makes every later Read return 0.
    if (got <= 0) {
        if (SndfileApi().sf_error(static_cast<SNDFILE*>(file_)) != SF_ERR_NO_ERROR)
            error_ = path_ + ": " + SndfileApi().sf_strerror(static_cast<SNDFILE*>(file_));
        return 0;
    }
    for (sf_count_t i = 0; i < got; ++i)
        out[static_cast<size_t>(i)] = frameBuffer_[static_cast<size_t>(i) * channels_ + channel_];
    read_ += got;
    return static_cast<size_t>(got);
}

}  // namespace vx
