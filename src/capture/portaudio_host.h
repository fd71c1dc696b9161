#pragma once

#include <sys/types.h>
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

// For a program about to exec the window: starts the listing child now and tells the next
// program where to find it (an environment variable), so that the listing runs while the
// window program loads. Only before any other thread is started.
void HandSoundListingToNextProgram();

// PortAudio for the life of the device layer: initialised with its start-up noise on stderr
// kept out of the terminal, and the input devices in PortAudio's order.
//
// `listInChild`: the list is made by a child process, started at once, while the caller goes on
// (a window sets itself up meanwhile; the first question about the devices waits for the
// child); PortAudio itself starts here only when a card is opened. Only before any other thread
// is started.
class PortAudioHost {
  public:
    explicit PortAudioHost(bool listInChild = false);
    ~PortAudioHost();
    PortAudioHost(const PortAudioHost&) = delete;
    PortAudioHost& operator=(const PortAudioHost&) = delete;

    bool Ready() const;
    // Terminates and initialises PortAudio again; only with no stream open.
    void Refresh();
    // Terminates PortAudio and keeps the list: the next Open starts it again, finding its
    // devices anew (a sound server that restarted); only with no stream open.
    void Release();

    int32_t InputCount() const;
    const std::string& InputName(int32_t n) const;
    // A device of PortAudio's JACK host.
    bool InputIsJack(int32_t n) const;

    // Opens input `n` for 11025 Hz 16-bit stereo, its callback feeding `ring`. A card that
    // refuses that format records at a rate and channel count of its own, converted to it;
    // `note` then says so (it is emptied otherwise). Null with `error` set when PortAudio
    // refuses every format. The callback comes once per `batchBlocks` blocks of sound (once a
    // block where the host will not take that long a period).
    std::unique_ptr<CaptureSource> Open(int32_t n, BlockRing& ring, std::string* error,
                                        std::string* note = nullptr, int32_t batchBlocks = 1);

  private:
    struct Input {
        int paIndex;
        std::string name;
        bool jack = false;  // PortAudio's JACK host
    };
    // `withJack` false: PortAudio's JACK host finds no server, so it starts no client of its own
    // (an idle one costs every run a share of a core and about 100 MB resident).
    void Initialise(bool withJack = true);
    void Terminate();
    bool StartChildListing();
    // Waits for the child's list, if one is coming.
    void TakeChildListing() const;
    // PortAudio started in this process, with the devices the list showed (the JACK host's only
    // when `withJack`).
    bool InitialisedHere(bool withJack);

    mutable bool ready_ = false;
    bool initialised_ = false;
    mutable std::vector<Input> inputs_;
    mutable int childPipe_ = -1;
    pid_t childPid_ = -1;
};

}  // namespace vx
