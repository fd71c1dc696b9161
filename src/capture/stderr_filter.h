#pragma once

#include <memory>

namespace vx {

// Keeps the sound libraries' own debug lines out of the user's terminal: PortAudio prints
// "Expression '…' failed in 'src/hostapi/…'" on stderr when a device dies, and offers no hook for
// it in the library Debian ships. While this lives, fd 2 is a pipe read by a thread of its own
// that passes every other line on to the real stderr, in order; ALSA's and JACK's messages are
// sent to handlers that drop them. The program says in its own words what happened. Only after
// any child that lists the devices has been started (that fork wants no other thread).
class SoundLibraryQuiet {
  public:
    SoundLibraryQuiet();
    // Every line written before is on the real stderr once this returns.
    ~SoundLibraryQuiet();
    SoundLibraryQuiet(const SoundLibraryQuiet&) = delete;
    SoundLibraryQuiet& operator=(const SoundLibraryQuiet&) = delete;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// A line the sound libraries print for themselves, not for a user (without its line feed).
bool IsSoundLibraryLine(const char* line, size_t length);

}  // namespace vx
