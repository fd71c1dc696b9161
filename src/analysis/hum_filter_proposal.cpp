#include "analysis/hum_filter_proposal.h"

#include <algorithm>

#include "analysis/detector_view.h"
#include "engine/capture_format.h"
#include "engine/high_pass.h"

namespace vx {

namespace {

// A hum this share of the clicks' height or more carries clicks in its troughs under others on
// its crests: no one threshold counts them all.
constexpr double kStrongHumShare = 0.2;

bool StrongHum(const SignalAnalysis& a) {
    if (a.humHz <= 0) return false;
    if (!a.pulsesFound) return true;
    return a.humAmplitude >= kStrongHumShare * std::max(a.positivePeak, a.negativePeak);
}

}  // namespace

std::vector<uint8_t> HighPassed(std::span<const uint8_t> stream, int32_t hz) {
    std::vector<uint8_t> filtered(stream.begin(), stream.end());
    HighPassState state;
    HighPassSamples(filtered.data(), static_cast<int32_t>(filtered.size() / 2), 0, hz, state);
    return filtered;
}

SignalAnalysis AnalyzeWithHumFilter(std::span<const uint8_t> stream, int32_t sourceStep) {
    SignalAnalysis plain = AnalyzeSignal(stream, sourceStep);
    if (plain.plateauFound || !StrongHum(plain)) return plain;
    SignalAnalysis filtered = AnalyzeSignal(HighPassed(stream, kProposedHighPassHz), sourceStep);
    if (!filtered.pulsesFound || !filtered.plateauFound) return plain;
    // The input as it comes, hum and all, is what the report describes first.
    std::copy(std::begin(plain.channels), std::end(plain.channels), std::begin(filtered.channels));
    filtered.humHz = plain.humHz;
    filtered.humAmplitude = plain.humAmplitude;
    filtered.proposal.highPassHz = kProposedHighPassHz;
    // The count as the program will make it: the engine's own filter, block by block.
    CounterSettings settings;
    ApplyStartupSettings(settings);
    filtered.counted = CountPulses(stream, WithProposal(settings, filtered.proposal));
    filtered.countedPerMinute = static_cast<double>(filtered.counted) / (filtered.seconds / 60.0);
    return filtered;
}

}  // namespace vx
