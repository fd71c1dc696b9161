/*
 * Feeds a modelled probe stream through a pulse processor block by block and makes processor
 * settings that share the model's sample rate.
 */
#pragma once

#include <vector>

#include "spectrum/probe_model.h"
#include "spectrum/pulse_processor.h"

namespace vx::test {

// Runs `seconds` of the modelled probe through a processor, in blocks of `block` samples.
inline void RunProbe(ProbeStream& stream, PulseProcessor& processor, double seconds,
                     size_t block = 4800) {
    std::vector<float> buffer(block);
    const auto total = static_cast<int64_t>(seconds * processor.Settings().sampleRate);
    while (stream.SamplesMade() < total) {
        // The last block is cut to what is left: 1.01 s at 48000 Hz is 48480 samples, ten blocks
        // of 4800 and one of 480.
        const auto n = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(block), total - stream.SamplesMade()));
        stream.Fill(std::span(buffer.data(), n));
        processor.Feed(std::span<const float>(buffer.data(), n));
    }
    processor.Finish();
}

inline PulseSettings SettingsFor(const ProbeModel& model) {
    PulseSettings s;
    s.sampleRate = model.sampleRate;
    return s;
}

}  // namespace vx::test
