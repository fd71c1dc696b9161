#pragma once

#include <array>
#include <cstdint>

#include "engine/sample_history.h"

namespace vx {

// How a block's samples were conditioned when it went into the history.
struct Conditioning {
    int16_t dcOffset = 0;
    bool inverted = false;
};

inline Conditioning ConditioningOf(const DetectorSettings& s) {
    return {s.dcOffset, s.polarityInverted == 1};
}

// The device's own stereo frames of the block the detector scans, whatever its place in the
// stream: the frames whose left sample lies in it. 4410 bytes is 1102.5 frames, so every other
// block begins on a right-hand sample (the last frame of the block before) and the other
// blocks end on a left-hand one (whose right-hand sample begins the newest block).
struct StreamFrames {
    int64_t firstFrame = 0;           // the stream frame of the first one
    const uint8_t* direct = nullptr;  // frames read from the history as they stand
    int32_t directFrames = 0;
    // The last frame when it reaches a sample the conditioning left alone (the block's
    // trailing half frame) or the newest block: put together and conditioned here.
    std::array<uint8_t, 4> tail{};
    int32_t tailFrames = 0;  // 0 or 1

    int32_t Frames() const { return directFrames + tailFrames; }
};

// The frames of the scanned block of `history` after a block of `byteCount` bytes went in;
// `scanned` is how that block was conditioned (its trailing half frame was not). None for the
// zeros a new history starts with.
StreamFrames ScannedStreamFrames(const SampleHistory& history, int32_t byteCount,
                                 Conditioning scanned);

}  // namespace vx
