#include "capture/portaudio_host.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "capture/rate_stage.h"
#include "capture/sound_libraries.h"
#include "capture/stream_closer.h"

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

// The AC-3 encoder PCM only plays, and opening it to see loads libavcodec, whose x265 and GLib
// dependencies can never be unloaded (about 3 MB resident for the whole run): PortAudio is not
// shown it, which leaves every input as it was.
void HidePlayOnlyCodecPcms() {
    const AlsaLibrary* alsa = LoadAlsa(nullptr);
    snd_config_t* pcms = nullptr;
    if (alsa == nullptr || alsa->snd_config_update() < 0 || *alsa->config == nullptr ||
        alsa->snd_config_search(*alsa->config, "pcm", &pcms) < 0) {
        return;
    }
    // snd_config_for_each, with the loaded functions.
    for (snd_config_iterator_t i = alsa->snd_config_iterator_first(pcms),
                               next = alsa->snd_config_iterator_next(i);
         i != alsa->snd_config_iterator_end(pcms);
         i = next, next = alsa->snd_config_iterator_next(i)) {
        snd_config_t* node = alsa->snd_config_iterator_entry(i);
        snd_config_t* type = nullptr;
        const char* name = nullptr;
        if (alsa->snd_config_search(node, "type", &type) >= 0 &&
            alsa->snd_config_get_string(type, &name) >= 0 && std::strcmp(name, "a52") == 0) {
            alsa->snd_config_delete(node);
        }
    }
}

// What the stream callback writes into. A stream whose close did not come back may still call
// back: it is closed to the callback first, and then left alive for good.
struct CallbackTarget {
    explicit CallbackTarget(BlockRing& r) : ring(r) {}
    BlockRing& ring;
    std::atomic<bool> open{true};
    std::atomic<int> inside{0};

    // Once it returns, the callback touches nothing but this object.
    void Shut() {
        open.store(false);
        while (inside.load() != 0) std::this_thread::yield();
    }
};

int OnAudio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
            PaStreamCallbackFlags flags, void* user) {
    auto* target = static_cast<CallbackTarget*>(user);
    // Sequentially consistent, with Shut's two: either it sees the target shut, or Shut waits.
    target->inside.fetch_add(1);
    if (target->open.load())
        CopyCapturedFrames(target->ring, input, frames, (flags & paInputOverflow) != 0);
    target->inside.fetch_sub(1);
    return paContinue;
}

class PortAudioSource final : public CaptureSource {
  public:
    // `stage`: the conversion of a card recording at a format of its own; null for none.
    PortAudioSource(PaStream* stream, std::unique_ptr<CallbackTarget> target,
                    std::unique_ptr<RateStage> stage)
        : stream_(stream), target_(std::move(target)), stage_(std::move(stage)) {}
    ~PortAudioSource() override { Stop(); }

    bool Start() override {
        if (stream_ == nullptr) return false;
        if (PortAudioApi().Pa_IsStreamActive(stream_) == 1) return true;
        if (stage_) stage_->Start();
        return PortAudioApi().Pa_StartStream(stream_) == paNoError;
    }

    void Stop() override {
        if (stream_ != nullptr) {
            if (!CloseStreamWithin(stream_)) {
                // PortAudio still holds the stream and may call back into the target for ever.
                target_->Shut();
                [[maybe_unused]] CallbackTarget* kept = target_.release();
                stopTimedOut_ = true;
            }
            stream_ = nullptr;
        }
        if (stage_) stage_->Stop();
    }

    bool StopTimedOut() const override { return stopTimedOut_; }
    uint32_t LatencyMs() const override {
        const PaStreamInfo* info =
            stream_ != nullptr ? PortAudioApi().Pa_GetStreamInfo(stream_) : nullptr;
        return info != nullptr ? static_cast<uint32_t>(info->inputLatency * 1000.0) : 0;
    }
    uint64_t BytesLost() const override { return stage_ ? stage_->BytesLost() : 0; }
    uint64_t InputOverflows() const override { return stage_ ? stage_->InputOverflows() : 0; }

  private:
    PaStream* stream_;
    std::unique_ptr<CallbackTarget> target_;
    std::unique_ptr<RateStage> stage_;
    bool stopTimedOut_ = false;
};

std::string ChannelsText(int channels) {
    return channels == 1 ? "mono" : "stereo";
}

}  // namespace

void CopyCapturedFrames(BlockRing& ring, const void* input, unsigned long frames,
                        bool inputOverflow) {
    if (inputOverflow) ring.CountInputOverflow();
    if (input != nullptr) ring.Push({static_cast<const uint8_t*>(input), frames * kBlockAlign});
}

PortAudioHost::PortAudioHost(bool listInChild) {
    if (listInChild && StartChildListing()) return;
    Initialise();
}

PortAudioHost::~PortAudioHost() {
    TakeChildListing();
    Terminate();
}

namespace {

constexpr const char* kListingVariable = "VX_SOUND_LIST";

// Forks the child that lists the sound inputs into a pipe, one name a line. The read end is
// left open across exec only when `acrossExec`.
bool ForkLister(bool acrossExec, int* readFd, pid_t* pid) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    *pid = ::fork();
    if (*pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (*pid == 0) {
        // The child: the names, then it is gone with everything the listing loaded.
        ::close(fds[0]);
        PortAudioHost host;
        std::string text;
        // A mark before each name: 'J' for a device of PortAudio's JACK host.
        for (int32_t i = 0; i < host.InputCount(); ++i)
            text += (host.InputIsJack(i) ? "J" : "-") + host.InputName(i) + '\n';
        for (size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(1);
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    if (acrossExec) ::fcntl(fds[0], F_SETFD, 0);
    *readFd = fds[0];
    return true;
}

}  // namespace

void HandSoundListingToNextProgram() {
    int fd = -1;
    pid_t pid = -1;
    if (!ForkLister(true, &fd, &pid)) return;
    const std::string value = std::to_string(fd) + "," + std::to_string(pid);
    ::setenv(kListingVariable, value.c_str(), 1);
}

bool PortAudioHost::StartChildListing() {
    // A listing the program before this one started for us (the launcher, before its exec).
    if (const char* handed = std::getenv(kListingVariable)) {
        int fd = -1;
        long pid = -1;
        const bool parsed = std::sscanf(handed, "%d,%ld", &fd, &pid) == 2;
        ::unsetenv(kListingVariable);
        if (parsed && fd > 2 && pid > 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0) {
            childPipe_ = fd;
            childPid_ = static_cast<pid_t>(pid);
            return true;
        }
    }
    int fd = -1;
    pid_t pid = -1;
    if (!ForkLister(false, &fd, &pid)) return false;
    childPipe_ = fd;
    childPid_ = pid;
    return true;
}

void PortAudioHost::TakeChildListing() const {
    if (childPipe_ < 0) return;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(childPipe_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(childPipe_);
    childPipe_ = -1;
    int status = 0;
    while (::waitpid(childPid_, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text.clear();
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        if (end > at) inputs_.push_back({-1, text.substr(at + 1, end - at - 1), text[at] == 'J'});
        at = end + 1;
    }
    ready_ = !inputs_.empty();
}

bool PortAudioHost::Ready() const {
    TakeChildListing();
    return ready_;
}

int32_t PortAudioHost::InputCount() const {
    TakeChildListing();
    return static_cast<int32_t>(inputs_.size());
}

const std::string& PortAudioHost::InputName(int32_t n) const {
    TakeChildListing();
    return inputs_[static_cast<size_t>(n)].name;
}

bool PortAudioHost::InputIsJack(int32_t n) const {
    TakeChildListing();
    return inputs_[static_cast<size_t>(n)].jack;
}

bool PortAudioHost::InitialisedHere(bool withJack) {
    TakeChildListing();
    if (initialised_) return true;
    // The names came from the child (or an earlier start); the stream needs PortAudio here,
    // listing the same devices, the JACK host's only when one of them is to be opened.
    const std::vector<Input> listed = inputs_;
    inputs_.clear();
    Initialise(withJack);
    std::vector<Input> here = std::move(inputs_);
    inputs_ = listed;
    if (!ready_) {
        ready_ = !inputs_.empty();
        return false;
    }
    // By name, in order: the numbers the user saw keep meaning the devices they named. One that
    // is not there now (ALSA's own JACK plugin without the JACK host's server, a card pulled out)
    // cannot be opened; a new one is not numbered.
    size_t h = 0;
    for (Input& input : inputs_) {
        input.paIndex = -1;
        if (input.jack && !withJack) continue;
        size_t at = h;
        while (at < here.size() && here[at].name != input.name) ++at;
        if (at == here.size()) continue;
        input.paIndex = here[at].paIndex;
        h = at + 1;
    }
    return true;
}

void PortAudioHost::Initialise(bool withJack) {
    std::string missing;
    if (!LoadPortAudio(&missing)) {
        // Said once: without it there is no sound card to list.
        static const bool told = std::fprintf(stderr, "vextrion: %s\n", missing.c_str()) > 0;
        (void)told;
        ready_ = false;
        return;
    }
    // A JACK client would otherwise try to start a JACK server of its own.
    ::setenv("JACK_NO_START_SERVER", "1", 0);
    {
        QuietStderr quiet;
        HidePlayOnlyCodecPcms();
        // libjack reads the server's name when the host opens its client, here and only here.
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        const std::string userServer = server ? server : "";
        if (!withJack) ::setenv("JACK_DEFAULT_SERVER", "vextrion-no-jack-client", 1);
        ready_ = PortAudioApi().Pa_Initialize() == paNoError;
        if (!withJack) {
            if (server)
                ::setenv("JACK_DEFAULT_SERVER", userServer.c_str(), 1);
            else
                ::unsetenv("JACK_DEFAULT_SERVER");
        }
    }
    if (!ready_) return;
    initialised_ = true;
    const int count = PortAudioApi().Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = PortAudioApi().Pa_GetDeviceInfo(i);
        if (info == nullptr || info->maxInputChannels <= 0) continue;
        const PaHostApiInfo* api = PortAudioApi().Pa_GetHostApiInfo(info->hostApi);
        inputs_.push_back(
            {i, info->name != nullptr ? info->name : "", api != nullptr && api->type == paJACK});
    }
    // Listing opened every PCM the ALSA configuration names, loading its plugin and the codec
    // libraries behind some (about 10 MB resident); freeing ALSA's configuration unloads them,
    // and opening the chosen device loads only what it needs.
    if (LoadAlsa(nullptr)) AlsaApi().snd_config_update_free_global();
}

void PortAudioHost::Terminate() {
    // Terminating would wait on the stream PortAudio is still stuck in.
    if (initialised_ && !AnyStreamAbandoned()) PortAudioApi().Pa_Terminate();
    initialised_ = false;
    ready_ = false;
    inputs_.clear();
}

void PortAudioHost::Release() {
    TakeChildListing();
    if (AnyStreamAbandoned()) return;
    if (initialised_) PortAudioApi().Pa_Terminate();
    initialised_ = false;
}

void PortAudioHost::Refresh() {
    TakeChildListing();
    if (AnyStreamAbandoned()) return;
    Terminate();
    Initialise();
}

std::unique_ptr<CaptureSource> PortAudioHost::Open(int32_t n, BlockRing& ring, std::string* error,
                                                   std::string* note, int32_t batchBlocks) {
    if (note) note->clear();
    if (n < 0 || n >= InputCount()) {
        if (error) *error = "no such sound input";
        return nullptr;
    }
    if (AnyStreamAbandoned()) {
        if (error) *error = "the sound system has not let go of the last stream";
        return nullptr;
    }
    if (!InitialisedHere(inputs_[static_cast<size_t>(n)].jack)) {
        if (error) *error = "the sound devices changed since they were listed; list them again";
        return nullptr;
    }
    const Input& input = inputs_[static_cast<size_t>(n)];
    if (input.paIndex < 0) {
        if (error) *error = input.name + " is not among the sound devices now";
        return nullptr;
    }
    const PaDeviceInfo* info = PortAudioApi().Pa_GetDeviceInfo(input.paIndex);
    PaStreamParameters params{};
    params.device = input.paIndex;
    params.channelCount = kChannelCount;
    params.sampleFormat = paInt16;
    const double defaultLatency = info != nullptr ? info->defaultHighInputLatency : 0.0;
    auto openWith = [&](double rate, void* user, PaStream** stream, int32_t blocks) {
        // A block is 0.1 s: the host calls back once a batch of blocks rather than at its
        // smallest period (dozens of wake-ups a block through a sound server), and may hold
        // two batches.
        const double seconds = kCallbackSeconds * blocks;
        params.suggestedLatency = std::max(defaultLatency, seconds * 2);
        QuietStderr quiet;
        if (PortAudioApi().Pa_IsFormatSupported(&params, nullptr, rate) != paFormatIsSupported)
            return static_cast<PaError>(paInvalidSampleRate);
        const auto frames = static_cast<unsigned long>(rate * seconds);
        return PortAudioApi().Pa_OpenStream(stream, &params, nullptr, rate, frames,
                                            paClipOff | paDitherOff, OnAudio, user);
    };
    auto open = [&](double rate, void* user, PaStream** stream) {
        const PaError first = openWith(rate, user, stream, std::max(batchBlocks, 1));
        if (first == paNoError || batchBlocks <= 1) return first;
        return openWith(rate, user, stream, 1);
    };
    PaStream* stream = nullptr;
    auto target = std::make_unique<CallbackTarget>(ring);
    const PaError result = open(kSampleRate, target.get(), &stream);
    if (result == paNoError)
        return std::make_unique<PortAudioSource>(stream, std::move(target), nullptr);

    // Most USB cards record only at 44.1 or 48 kHz: record at the card's own rate (its
    // default first) and convert, as a recording at that rate is converted.
    const int channels = info != nullptr && info->maxInputChannels == 1 ? 1 : 2;
    params.channelCount = channels;
    // Four bytes a frame either way, as the rings carry them.
    params.sampleFormat = channels == 1 ? paFloat32 : paInt16;
    std::vector<double> rates;
    if (info != nullptr && info->defaultSampleRate >= 1000)
        rates.push_back(info->defaultSampleRate);
    for (double r : {48000.0, 44100.0, 96000.0, 32000.0, 22050.0, 16000.0, 8000.0, 192000.0})
        if (rates.empty() || r != rates.front()) rates.push_back(r);
    for (double rate : rates) {
        const DeviceFormat format{static_cast<int32_t>(rate), channels};
        std::unique_ptr<RateStage> stage = RateStage::Create(format, ring, nullptr);
        if (!stage) continue;
        auto stageTarget = std::make_unique<CallbackTarget>(stage->Input());
        if (open(rate, stageTarget.get(), &stream) != paNoError) continue;
        if (note)
            *note = "the card records " + std::to_string(format.sampleRate) + " Hz " +
                    ChannelsText(channels) + ", converted to 11025 Hz 16-bit stereo";
        return std::make_unique<PortAudioSource>(stream, std::move(stageTarget), std::move(stage));
    }
    if (error) *error = input.name + ": " + PortAudioApi().Pa_GetErrorText(result);
    return nullptr;
}

}  // namespace vx
