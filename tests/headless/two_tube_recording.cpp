/*
 * Renders the synthetic click stream of two tubes block by block and stores it through libsndfile
 * as stereo 16-bit PCM.
 */
#include "two_tube_recording.h"

#include <sndfile.h>

#include <vector>

namespace vx::test {

bool WriteTwoTubeRecording(const std::string& path, const TwoTubeClicks& clicks,
                           const TwoTubePlan& plan, int64_t frames) {
    if (frames <= 0) frames = plan.frames;
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
    CaptureBlock block;
    constexpr int32_t kPairSamples = kBlockBytes;  // two blocks of samples: whole frames
    std::vector<short> samples(static_cast<size_t>(kPairSamples));
    bool ok = true;
    // Position is compared in bytes, hence the factor kBlockAlign. Blocks are written in whole
    // pairs, so the file may run past the requested length by part of a pair.
    while (ok && stream.Position() < frames * kBlockAlign) {
        for (size_t half = 0; half < 2; ++half) {
            stream.Next(block);
            for (size_t i = 0; i < kBlockBytes / 2; ++i)
                samples[half * (kBlockBytes / 2) + i] = ReadSample(&block.bytes[2 * i]);
        }
        ok = sf_write_short(file, samples.data(), kPairSamples) == kPairSamples;
    }
    // sf_close stands first so that the file is closed even after a failed write.
    return sf_close(file) == 0 && ok;
}

}  // namespace vx::test
