/*
 * Paints 16-bit stereo samples into one array per channel, where a later call overwrites rather
 * than mixes, then interleaves them into bytes that CutBlocks splits into capture blocks.
 */
#include "support/signals.h"

#include <algorithm>
#include <cstring>

namespace vx::test {

SignalBuilder& SignalBuilder::Click(size_t at, size_t length, int16_t level, bool left,
                                    bool right) {
    for (size_t i = at; i < at + length && i < left_.size(); ++i) {
        if (left) left_[i] = level;
        if (right) right_[i] = level;
    }
    return *this;
}

SignalBuilder& SignalBuilder::Fill(int16_t level) {
    std::fill(left_.begin(), left_.end(), level);
    std::fill(right_.begin(), right_.end(), level);
    return *this;
}

std::vector<uint8_t> SignalBuilder::Bytes() const {
    std::vector<uint8_t> out(left_.size() * 4);
    for (size_t i = 0; i < left_.size(); ++i) {
        // A frame takes four bytes, left sample first: frame 3 has left at byte 12 and right at
        // 14.
        WriteSample(&out[i * 4], left_[i]);
        WriteSample(&out[i * 4 + 2], right_[i]);
    }
    return out;
}

std::vector<CaptureBlock> CutBlocks(const std::vector<uint8_t>& bytes, int32_t blockBytes) {
    std::vector<CaptureBlock> blocks;
    for (size_t pos = 0; pos < bytes.size(); pos += static_cast<size_t>(blockBytes)) {
        CaptureBlock b;
        const size_t n = std::min(bytes.size() - pos, static_cast<size_t>(blockBytes));
        std::memcpy(b.bytes.data(), bytes.data() + pos, n);
        // The last block reports the full size too: 10 bytes cut by 4 give three blocks of 4, the
        // third with 2 copied bytes.
        b.byteCount = blockBytes;
        blocks.push_back(b);
    }
    return blocks;
}

}  // namespace vx::test
