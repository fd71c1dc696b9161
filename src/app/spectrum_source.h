#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vx {

class NativeInput;
class NativeRecording;
class PortAudioHost;

// Where the Spectrum window's sound comes from, at its own rate: read on the spectrum's thread.
class SampleSource {
  public:
    virtual ~SampleSource() = default;
    virtual int32_t SampleRate() const = 0;
    virtual std::string Name() const = 0;
    // Waits at most a tenth of a second for samples; the number given. 0 with Ended() true: no
    // more will come.
    virtual size_t Read(std::span<float> out) = 0;
    virtual bool Ended() const = 0;
    virtual uint64_t Lost() const { return 0; }
};

// A sound card's input through PortAudio, started; null with `error` when it cannot be had.
std::unique_ptr<SampleSource> OpenCardSource(int32_t device, int32_t rate, int32_t channel,
                                             std::string* error);
// A recording at its own rate, played at `speed` times real time so the spectrum grows as it
// would live (0: as fast as it reads).
std::unique_ptr<SampleSource> OpenRecordingSource(const std::string& path, int32_t channel,
                                                  double speed, std::string* error);

}  // namespace vx
