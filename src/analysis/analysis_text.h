#pragma once

#include <string>

#include "analysis/signal_analysis.h"

namespace vx {

// The report, line by line, ending with the options line when pulses were found.
std::string AnalysisReport(const SignalAnalysis& analysis);

// "--polarity P --dc-offset N --threshold N --shape S --dead-time MS", then "--high-pass HZ"
// when the proposal needs the hum filter.
std::string ProposalOptions(const ProposedSettings& proposal);

// The pulse heights as a text histogram, the threshold's bin marked.
std::string HeightHistogram(const SignalAnalysis& analysis);

}  // namespace vx
