#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "capture/block_ring.h"

namespace vx {

// One opened input: it fills the device's ring from its own thread once started.
class CaptureSource {
  public:
    virtual ~CaptureSource() = default;
    virtual bool Start() = 0;
    // Once it returns, the source writes nothing more into the ring.
    virtual void Stop() = 0;
    // What the stream's buffer may hold back, ms (0: unknown).
    virtual uint32_t LatencyMs() const { return 0; }
    // The last Stop gave up waiting for the sound system (the device is left to it).
    virtual bool StopTimedOut() const { return false; }
    // The source has nothing more to give (a recording at its end).
    virtual bool Ended() const { return false; }
    // Why it ended early, when it did.
    virtual std::string Error() const { return {}; }
    // Losses on the way to the ring (a conversion's own ring), in bytes of the delivered
    // stream, and the overflows the sound system reported there.
    virtual uint64_t BytesLost() const { return 0; }
    virtual uint64_t InputOverflows() const { return 0; }
};

// Produces the next block; false at the end, with `error` set when a read failed.
using BlockProducer = std::function<bool(CaptureBlock& block, std::string& error)>;

// Pushes the blocks of `next` into `ring` in real time, `batchBlocks` of them every
// `batchBlocks` tenths of a second, from a thread of its own. When the ring is full it waits
// instead of dropping: a file or a simulation can.
std::unique_ptr<CaptureSource> MakePacedSource(BlockRing& ring, BlockProducer next,
                                               int32_t batchBlocks = 1);

}  // namespace vx
