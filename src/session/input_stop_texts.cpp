/*
 * Builds the messages for an input that stopped or was lost: the Why functions word the reason,
 * which the two Input functions join to the device name and what happens next.
 */
#include "session/input_stop_texts.h"

#include <cstdio>

namespace vx {

std::string SecondsText(uint32_t ms) {
    char text[32];
    // Dividing by 1000.0 keeps the fraction: 2540 ms gives "2.5 s", 40 ms gives "0.0 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

std::string NoSoundWhy(uint32_t quietMs) {
    return "no sound for " + SecondsText(quietMs) + " (the device or its sound server stopped)";
}

std::string DigitalZeroWhy(uint32_t ms) {
    return "only digital zero for " + SecondsText(ms) + " after sound (its source went away)";
}

std::string InputStoppedText(const std::string& name, const std::string& why,
                             const std::string& next) {
    return "Input device stopped: " + name + " — " + why + "; " + next;
}

std::string InputLostText(const std::string& name, const std::string& why) {
    return "Input device lost: " + name + " — " + why + "; opening it again";
}

}  // namespace vx
