#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_source.h"

namespace vx {

// The whole work of the stream callback: copy into the ring, count an overflow PortAudio saw.
// It never blocks, locks or allocates.
void CopyCapturedFrames(BlockRing& ring, const void* input, unsigned long frames,
                        bool inputOverflow);

// PortAudio for the life of the device layer: initialised with its start-up noise on stderr
// kept out of the terminal, and the input devices in PortAudio's order.
class PortAudioHost {
  public:
    PortAudioHost();
    ~PortAudioHost();
    PortAudioHost(const PortAudioHost&) = delete;
    PortAudioHost& operator=(const PortAudioHost&) = delete;

    bool Ready() const { return ready_; }
    // Terminates and initialises PortAudio again; only with no stream open.
    void Refresh();

    int32_t InputCount() const { return static_cast<int32_t>(inputs_.size()); }
    const std::string& InputName(int32_t n) const { return inputs_[static_cast<size_t>(n)].name; }

    // Opens input `n` for 11025 Hz 16-bit stereo, its callback feeding `ring`. A card that
    // refuses that format records at a rate and channel count of its own, converted to it;
    // `note` then says so (it is emptied otherwise). Null with `error` set when PortAudio
    // refuses every format.
    std::unique_ptr<CaptureSource> Open(int32_t n, BlockRing& ring, std::string* error,
                                        std::string* note = nullptr);

  private:
    struct Input {
        int paIndex;
        std::string name;
    };
    void Initialise();
    void Terminate();

    bool ready_ = false;
    std::vector<Input> inputs_;
};

}  // namespace vx
