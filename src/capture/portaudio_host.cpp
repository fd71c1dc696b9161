#include "capture/portaudio_host.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vx {
namespace {

constexpr unsigned long kCallbackFrames = kSampleRate / 10;
constexpr double kCallbackSeconds = static_cast<double>(kCallbackFrames) / kSampleRate;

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
    explicit PortAudioSource(PaStream* stream) : stream_(stream) {}
    ~PortAudioSource() override { Stop(); }

    bool Start() override {
        if (stream_ == nullptr) return false;
        if (Pa_IsStreamActive(stream_) == 1) return true;
        return Pa_StartStream(stream_) == paNoError;
    }

    void Stop() override {
        if (stream_ == nullptr) return;
        // Abort drops what the host still buffers; after close the callback never runs again.
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
    }

  private:
    PaStream* stream_;
};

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
    // Listing opened every PCM the ALSA configuration names, loading its plugin and the codec
    // libraries behind some (about 10 MB resident); freeing ALSA's configuration unloads them,
    // and opening the chosen device loads only what it needs.
    snd_config_update_free_global();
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

std::unique_ptr<CaptureSource> PortAudioHost::Open(int32_t n, BlockRing& ring, std::string* error) {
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
    // A block is 0.1 s: the host may hold two, and calls back once a block rather than at its
    // smallest period (dozens of wake-ups a block through a sound server).
    params.suggestedLatency =
        std::max(info != nullptr ? info->defaultHighInputLatency : 0.0, kCallbackSeconds * 2);
    PaStream* stream = nullptr;
    PaError result;
    {
        QuietStderr quiet;
        result = Pa_OpenStream(&stream, &params, nullptr, kSampleRate, kCallbackFrames,
                               paClipOff | paDitherOff, OnAudio, &ring);
    }
    if (result != paNoError) {
        if (error) *error = input.name + ": " + Pa_GetErrorText(result);
        return nullptr;
    }
    return std::make_unique<PortAudioSource>(stream);
}

}  // namespace vx
