#pragma once

#include <cstdint>
#include <string>

namespace vx::test {

enum class VariantFormat { Wav16, Flac, WavUnsigned8 };

// A recording as another card, cable or program would have given it.
struct RecordingVariant {
    const char* name = "";
    double gainDb = 0.0;
    bool flipped = false;    // the other polarity
    double humShare = 0.0;   // 50 Hz hum, of the clicks' typical height
    double dcShare = 0.0;    // a DC offset, of full scale
    double gateShare = 0.0;  // a noise gate: smaller than this share of the clicks is silence
    int32_t sampleRate = 0;  // 0: the recording's own
    VariantFormat format = VariantFormat::Wav16;
};

// Writes `from` changed as `variant` says to `to`; `clicks` is how many clicks it holds (their
// typical height is the median peak of that many loudest 10 ms stretches). Empty or the reason.
std::string WriteVariant(const std::string& from, const std::string& to, int64_t clicks,
                         const RecordingVariant& variant);

}  // namespace vx::test
