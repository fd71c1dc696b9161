#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

inline constexpr int64_t kFramesPerMinute = 661'500;  // 600 blocks of 1102.5 frames

// The first frame of the middle of block `block` (0-based): far from both of its edges, so a
// click there is found in that block and in no other.
int64_t MidBlockFrame(int64_t block);

// Frames of `perMinute[m]` clicks in each minute m, spread evenly over its 600 blocks.
std::vector<int64_t> ClicksPerMinute(const std::vector<int>& perMinute);

// One click every `every` blocks, in blocks first, first + every, ... below `blocks`.
std::vector<int64_t> ClickEveryBlocks(int64_t first, int64_t every, int64_t blocks);

// Writes an 11025 Hz 16-bit stereo WAV of `frames` frames of silence with a click of three
// frames at `level` on both channels at each of `clicks`. False when it cannot be written.
bool WriteClickRecording(const std::string& path, int64_t frames,
                         const std::vector<int64_t>& clicks, int16_t level = 20000);

}  // namespace vx::test
