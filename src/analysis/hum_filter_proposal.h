#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/signal_analysis.h"

namespace vx {

// The corner the analysis tries under a strong hum: four times 50 Hz, over three times 60 Hz,
// a decade under the clicks' edges.
inline constexpr int32_t kProposedHighPassHz = 200;

// `stream` as the detector sees it through a `hz` high-pass, filtered as one piece (the engine's
// blocks give the same samples).
std::vector<uint8_t> HighPassed(std::span<const uint8_t> stream, int32_t hz);

// The analysis of `stream`; where a strong hum leaves it no plateau and the stream through the
// high-pass gives one, the filtered stream's analysis, its proposal with the high-pass.
SignalAnalysis AnalyzeWithHumFilter(std::span<const uint8_t> stream, int32_t sourceStep = 1);

}  // namespace vx
