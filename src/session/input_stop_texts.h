#pragma once

#include <cstdint>
#include <string>

namespace vx {

// How a live input that stopped is told, in the same words with a window and without one.

// "3.0 s": a span of milliseconds as the notes give it.
std::string SecondsText(uint32_t ms);

// Why a device is taken for stopped: no block for `quietMs`, or only digital zero after sound.
std::string NoSoundWhy(uint32_t quietMs);
std::string DigitalZeroWhy(uint32_t ms);

// "Input device stopped: NAME — WHY; NEXT": it stays stopped, `next` says what now.
std::string InputStoppedText(const std::string& name, const std::string& why,
                             const std::string& next);
// "Input device lost: NAME — WHY; opening it again": a run without a window tries to get it back.
std::string InputLostText(const std::string& name, const std::string& why);

}  // namespace vx
