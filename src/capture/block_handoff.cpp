/*
 * Carries a filled block from the capture side into the meter and words the capture troubles for
 * the user. PrepareCapture clears the meter before a device is opened; after that OnBlockFilled
 * copies each block in, releases the source's buffer and runs the engine on the copy.
 */
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "capture/capture_device.h"
#include "engine/pulse_detector.h"

namespace vx {

std::string OpenFailureMessage() {
    char text[64];
    std::snprintf(text, sizeof text, "%s (%d)", kOpenFailureText, kOpenFailureCode);
    return text;
}

// With 5000 bytes lost in 2 blocks and one gap of 1500 ms it gives "Samples lost: 5000 bytes (2
// blocks); Sound missing: 1 gap, 1.5 s (never reached the program)". `used` is the length so far,
// where the next part is appended.
std::string LostSamplesText(const CaptureStats& s) {
    if (!s.AnyLoss()) return {};
    char text[256];
    int used = 0;
    if (s.bytesLost != 0) {
        used = std::snprintf(text, sizeof text, "Samples lost: %" PRIu64 " bytes (%" PRIu64 " %s)",
                             s.bytesLost, s.blocksLost, s.blocksLost == 1 ? "block" : "blocks");
    } else if (s.inputOverflows != 0) {
        // Gives the overflow clause below something to follow when no byte count is known.
        used = std::snprintf(text, sizeof text, "Samples lost");
    }
    if (s.inputOverflows != 0) {
        used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used),
                              ", input overflow %" PRIu64 " %s", s.inputOverflows,
                              s.inputOverflows == 1 ? "time" : "times");
    }
    if (s.soundGaps != 0) {
        std::snprintf(text + used, sizeof text - static_cast<size_t>(used),
                      "%sSound missing: %" PRIu64 " %s, %.1f s (never reached the program)",
                      used > 0 ? "; " : "", s.soundGaps, s.soundGaps == 1 ? "gap" : "gaps",
                      static_cast<double>(s.gapMs) / 1000.0);
    }
    return text;
}

// Keeps the last device's samples and dead time from running into the new device's first block.
void PrepareCapture(MeterCore& meter) {
    meter.block = CaptureBlock{};
    meter.history = SampleHistory{};
    meter.state.deadCountdown = 0;
}

bool OnBlockFilled(MeterCore& meter, std::span<const uint8_t> filled,
                   const std::function<void()>& handBack) {
    // The device never records more than a block; the slack of `bytes` is not for it.
    const size_t n = std::min(filled.size(), static_cast<size_t>(kBlockBytes));
    if (n == 0) {
        // An empty buffer is still handed back, though nothing is processed.
        if (handBack) handBack();
        return false;
    }
    std::memcpy(meter.block.bytes.data(), filled.data(), n);
    meter.block.byteCount = static_cast<int32_t>(n);
    // Handed back before the processing, so the producer regains the room early. `filled` must not
    // be read after this; the engine works on the copy.
    if (handBack) handBack();
    ProcessCapturedBlock(meter);
    return true;
}

}  // namespace vx
