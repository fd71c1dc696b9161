/*
 * Supplies samples from a live sound input or from a recording behind one interface. The live
 * source waits on its ring's descriptor, while the recording sleeps until the sound is due. Both
 * limit that wait to kWaitMs, so a reader's loop gets control back regularly and must take 0
 * samples as the end only when Ended() says so.
 */
#include "app/spectrum_source.h"

#include <poll.h>

#include <chrono>
#include <thread>

#include "capture/native_input.h"
#include "capture/portaudio_host.h"

namespace vx {

namespace {

constexpr int kWaitMs = 100;

class CardSource final : public SampleSource {
  public:
    CardSource(std::unique_ptr<PortAudioHost> host, std::unique_ptr<NativeInput> input,
               std::string name)
        : host_(std::move(host)), input_(std::move(input)), name_(std::move(name)) {}
    ~CardSource() override { input_->Stop(); }
    int32_t SampleRate() const override { return input_->SampleRate(); }
    std::string Name() const override { return name_; }
    size_t Read(std::span<float> out) override {
        pollfd fd{input_->Ring().Fd(), POLLIN, 0};
        ::poll(&fd, 1, kWaitMs);
        // The wake is cleared before the ring is emptied, so one raised during Pop is still there
        // for the next poll. The result of poll is not needed: after a timeout Pop simply gives
        // what there is.
        input_->Ring().ClearWake();
        return input_->Ring().Pop(out);
    }
    bool Ended() const override { return false; }
    uint64_t Lost() const override { return input_->Ring().Lost(); }

  private:
    // The input was opened on this host, so the host is declared first: members are destroyed in
    // reverse order and the input goes before it.
    std::unique_ptr<PortAudioHost> host_;
    std::unique_ptr<NativeInput> input_;
    std::string name_;
};

class RecordingSource final : public SampleSource {
  public:
    RecordingSource(std::unique_ptr<NativeRecording> file, std::string name, double speed)
        : file_(std::move(file)),
          name_(std::move(name)),
          speed_(speed),
          start_(std::chrono::steady_clock::now()) {}
    int32_t SampleRate() const override { return file_->SampleRate(); }
    std::string Name() const override { return name_; }
    size_t Read(std::span<float> out) override {
        if (speed_ > 0) {
            // Not ahead of the sound's own time by more than what is asked for.
            using Clock = std::chrono::steady_clock;
            // The time at which the frames already read have been played: 48000 frames at 48000 Hz
            // and speed 2 are due 0.5 s after start_. Time lost by a slow reader is caught up,
            // since a due time in the past means no wait.
            const auto due =
                start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                             static_cast<double>(file_->FramesRead()) / (SampleRate() * speed_)));
            const Clock::duration wait = due - Clock::now();
            if (wait > Clock::duration::zero())
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(wait, std::chrono::milliseconds(kWaitMs)));
            // The sleep was cut short at kWaitMs, so the sound is still not due; ended_ stays
            // false and the caller asks again.
            if (due > Clock::now()) return 0;
        }
        const size_t got = file_->Read(out);
        ended_ = got == 0;
        return got;
    }
    bool Ended() const override { return ended_; }

  private:
    std::unique_ptr<NativeRecording> file_;
    std::string name_;
    double speed_;
    std::chrono::steady_clock::time_point start_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<SampleSource> OpenCardSource(int32_t device, int32_t rate, int32_t channel,
                                             std::string* error) {
    auto host = std::make_unique<PortAudioHost>();
    if (device < 0 || device >= host->InputCount()) {
        *error = "no sound input " + std::to_string(device);
        return nullptr;
    }
    const std::string name = host->InputName(device);
    auto input = NativeInput::Open(*host, device, rate, channel, error);
    if (!input || !input->Start()) {
        // A failed Start gives no text of its own, so one is made here. This relies on the caller
        // passing in an empty error.
        if (error->empty()) *error = name + ": the sound input does not start";
        return nullptr;
    }
    return std::make_unique<CardSource>(std::move(host), std::move(input), name);
}

std::unique_ptr<SampleSource> OpenRecordingSource(const std::string& path, int32_t channel,
                                                  double speed, std::string* error) {
    auto file = NativeRecording::Open(path, channel, error);
    if (!file) return nullptr;
    return std::make_unique<RecordingSource>(std::move(file), path, speed);
}

}  // namespace vx
