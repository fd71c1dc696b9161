#pragma once

#include <chrono>

namespace vx {

// A sound server that went away can keep PortAudio's stop waiting for minutes (its JACK host
// waits for a process cycle that never comes): a stop is bounded by this, whatever the device does.
inline constexpr std::chrono::milliseconds kStreamCloseDeadline{2000};

// Aborts and closes a PortAudio stream (a PaStream*) on a thread of its own. True when PortAudio
// came back within `deadline`; false when it did not: the thread is left to finish on its own,
// the stream is never touched again, and AnyStreamAbandoned() says so from then on.
bool CloseStreamWithin(void* stream, std::chrono::milliseconds deadline = kStreamCloseDeadline);

// A stream's close did not come back: PortAudio may still be inside it, so it is neither
// terminated nor started again in this process.
bool AnyStreamAbandoned();

}  // namespace vx
