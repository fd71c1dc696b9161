/*
 * Works out at which frames clicks start and writes them as a stereo WAV file that is silent
 * elsewhere. Both planning functions turn block numbers into frames through MidBlockFrame, and the
 * frame list they return can go straight to WriteClickRecording. The writer sorts a copy of the
 * list, so callers may pass clicks in any order, and it works in chunks, so memory does not grow
 * with the length of the recording.
 */
#include "click_recording.h"

#include <sndfile.h>

#include <algorithm>

namespace vx::test {

namespace {

constexpr int64_t kBlocksPerMinute = 600;
constexpr int kClickFrames = 3;
constexpr sf_count_t kChunkFrames = 65536;

}  // namespace

int64_t MidBlockFrame(int64_t block) {
    // Multiplying before dividing keeps the half frame of each 1102.5-frame block from adding up:
    // block 1 gives 1102 + 550 = 1652, block 2 gives 2205 + 550 = 2755.
    return block * 2205 / 2 + 550;
}

std::vector<int64_t> ClicksPerMinute(const std::vector<int>& perMinute) {
    std::vector<int64_t> clicks;
    for (size_t m = 0; m < perMinute.size(); ++m) {
        const int n = perMinute[m];
        for (int i = 0; i < n; ++i) {
            // With n = 4 the clicks fall in blocks 0, 150, 300 and 450 of the minute. Above 600 a
            // minute some share a block, and so the same frame. A zero count never gets here, so
            // nothing is divided by zero.
            const int64_t block = static_cast<int64_t>(m) * kBlocksPerMinute +
                                  static_cast<int64_t>(i) * kBlocksPerMinute / n;
            clicks.push_back(MidBlockFrame(block));
        }
    }
    return clicks;
}

std::vector<int64_t> ClickEveryBlocks(int64_t first, int64_t every, int64_t blocks) {
    std::vector<int64_t> clicks;
    // `every` must be positive, or the loop would not advance.
    for (int64_t b = first; b < blocks; b += every) clicks.push_back(MidBlockFrame(b));
    return clicks;
}

bool WriteClickRecording(const std::string& path, int64_t frames,
                         const std::vector<int64_t>& clicks, int16_t level) {
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<int64_t> sorted = clicks;
    std::sort(sorted.begin(), sorted.end());
    std::vector<short> chunk(static_cast<size_t>(kChunkFrames) * 2);
    size_t next = 0;
    bool ok = true;
    for (int64_t start = 0; start < frames && ok; start += kChunkFrames) {
        const int64_t n = std::min<int64_t>(kChunkFrames, frames - start);
        std::fill(chunk.begin(), chunk.end(), short{0});
        // A click may begin in the previous chunk: look back by its length.
        while (next > 0 && sorted[next - 1] + kClickFrames > start) --next;
        for (; next < sorted.size() && sorted[next] < start + n; ++next) {
            for (int k = 0; k < kClickFrames; ++k) {
                const int64_t f = sorted[next] + k - start;
                // Skips the part of a click that lies in a neighbouring chunk. A click at 65535
                // puts one frame at the end of the first chunk; the next chunk steps back to it,
                // drops k = 0 (f = -1) and writes k = 1 and 2 at 0 and 1.
                if (f < 0 || f >= n) continue;
                chunk[static_cast<size_t>(f) * 2] = level;
                chunk[static_cast<size_t>(f) * 2 + 1] = level;
            }
        }
        ok = sf_writef_short(file, chunk.data(), n) == n;
    }
    // The close comes first in the expression so that the file is closed even after a short write.
    return sf_close(file) == 0 && ok;
}

}  // namespace vx::test
