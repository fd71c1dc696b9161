#include "capture/stream_closer.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "capture/sound_libraries.h"

namespace vx {

namespace {

std::atomic<bool> gAbandoned{false};

struct CloseState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

}  // namespace

bool CloseStreamWithin(void* stream, std::chrono::milliseconds deadline) {
    if (stream == nullptr) return true;
    // Shared with the thread: it may outlive this call, and this object, by minutes.
    auto state = std::make_shared<CloseState>();
    std::thread closer([stream, state] {
        auto* s = static_cast<PaStream*>(stream);
        // Abort drops what the host still buffers; after close the callback never runs.
        PortAudioApi().Pa_AbortStream(s);
        PortAudioApi().Pa_CloseStream(s);
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock lock(state->mutex);
    if (state->done.wait_for(lock, deadline, [&] { return state->finished; })) {
        lock.unlock();
        closer.join();
        return true;
    }
    lock.unlock();
    gAbandoned.store(true);
    closer.detach();
    return false;
}

bool AnyStreamAbandoned() {
    return gAbandoned.load();
}

}  // namespace vx
