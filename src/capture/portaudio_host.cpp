#include "capture/portaudio_host.h"

#include "capture/rate_stage.h"

#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <cstdlib>

namespace vx {
namespace {

// Sends fd 2 to /dev/null for its lifetime: ALSA and JACK print their probing to stderr.
class QuietStderr {
  public:
    QuietStderr() {
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

int OnAudio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
            PaStreamCallbackFlags flags, void* user) {
    CopyCapturedFrames(*static_cast<BlockRing*>(user), input, frames,
                       (flags & paInputOverflow) != 0);
    return paContinue;
}

class PortAudioSource final : public CaptureSource {
  public:
    // `stage`: the conversion of a card recording at a format of its own; null for none.
    PortAudioSource(PaStream* stream, std::unique_ptr<RateStage> stage)
        : stream_(stream), stage_(std::move(stage)) {}
    ~PortAudioSource() override { Stop(); }

    bool Start() override {
        if (stream_ == nullptr) return false;
        if (Pa_IsStreamActive(stream_) == 1) return true;
        if (stage_) stage_->Start();
        return Pa_StartStream(stream_) == paNoError;
    }

    void Stop() override {
        if (stream_ != nullptr) {
            // Abort drops what the host still buffers; after close the callback never runs.
            Pa_AbortStream(stream_);
            Pa_CloseStream(stream_);
            stream_ = nullptr;
        }
        if (stage_) stage_->Stop();
    }

    uint64_t BytesLost() const override { return stage_ ? stage_->BytesLost() : 0; }
    uint64_t InputOverflows() const override { return stage_ ? stage_->InputOverflows() : 0; }

  private:
    PaStream* stream_;
    std::unique_ptr<RateStage> stage_;
};

std::string ChannelsText(int channels) { return channels == 1 ? "mono" : "stereo"; }

}  // namespace

void CopyCapturedFrames(BlockRing& ring, const void* input, unsigned long frames,
                        bool inputOverflow) {
    if (inputOverflow) ring.CountInputOverflow();
    if (input != nullptr) ring.Push({static_cast<const uint8_t*>(input), frames * kBlockAlign});
}

PortAudioHost::PortAudioHost() {
    Initialise();
}

PortAudioHost::~PortAudioHost() {
    Terminate();
}

void PortAudioHost::Initialise() {
    // A JACK client would otherwise try to start a JACK server of its own.
    ::setenv("JACK_NO_START_SERVER", "1", 0);
    {
        QuietStderr quiet;
        ready_ = Pa_Initialize() == paNoError;
    }
    if (!ready_) return;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr || info->maxInputChannels <= 0) continue;
        inputs_.push_back({i, info->name != nullptr ? info->name : ""});
    }
}

void PortAudioHost::Terminate() {
    if (ready_) Pa_Terminate();
    ready_ = false;
    inputs_.clear();
}

void PortAudioHost::Refresh() {
    Terminate();
    Initialise();
}

std::unique_ptr<CaptureSource> PortAudioHost::Open(int32_t n, BlockRing& ring, std::string* error,
                                                   std::string* note) {
    if (note) note->clear();
    if (!ready_ || n < 0 || n >= InputCount()) {
        if (error) *error = "no such sound input";
        return nullptr;
    }
    const Input& input = inputs_[static_cast<size_t>(n)];
    const PaDeviceInfo* info = Pa_GetDeviceInfo(input.paIndex);
    PaStreamParameters params{};
    params.device = input.paIndex;
    params.channelCount = kChannelCount;
    params.sampleFormat = paInt16;
    params.suggestedLatency = info != nullptr ? info->defaultHighInputLatency : 0.1;
    auto open = [&](double rate, void* user, PaStream** stream) {
        QuietStderr quiet;
        if (Pa_IsFormatSupported(&params, nullptr, rate) != paFormatIsSupported)
            return static_cast<PaError>(paInvalidSampleRate);
        return Pa_OpenStream(stream, &params, nullptr, rate, paFramesPerBufferUnspecified,
                             paClipOff | paDitherOff, OnAudio, user);
    };
    PaStream* stream = nullptr;
    const PaError result = open(kSampleRate, &ring, &stream);
    if (result == paNoError) return std::make_unique<PortAudioSource>(stream, nullptr);

    // Most USB cards record only at 44.1 or 48 kHz: record at the card's own rate (its
    // default first) and convert, as a recording at that rate is converted.
    const int channels = info != nullptr && info->maxInputChannels == 1 ? 1 : 2;
    params.channelCount = channels;
    // Four bytes a frame either way, as the rings carry them.
    params.sampleFormat = channels == 1 ? paFloat32 : paInt16;
    std::vector<double> rates;
    if (info != nullptr && info->defaultSampleRate >= 1000) rates.push_back(info->defaultSampleRate);
    for (double r : {48000.0, 44100.0, 96000.0, 32000.0, 22050.0, 16000.0, 8000.0, 192000.0})
        if (rates.empty() || r != rates.front()) rates.push_back(r);
    for (double rate : rates) {
        const DeviceFormat format{static_cast<int32_t>(rate), channels};
        std::unique_ptr<RateStage> stage = RateStage::Create(format, ring, nullptr);
        if (!stage || open(rate, &stage->Input(), &stream) != paNoError) continue;
        if (note)
            *note = "the card records " + std::to_string(format.sampleRate) + " Hz " +
                    ChannelsText(channels) + ", converted to 11025 Hz 16-bit stereo";
        return std::make_unique<PortAudioSource>(stream, std::move(stage));
    }
    if (error) *error = input.name + ": " + Pa_GetErrorText(result);
    return nullptr;
}

}  // namespace vx
