#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "analysis/signal_analysis.h"

namespace vx {

// Two tubes on the two channels (--coincidence): each channel analysed as if it alone were
// wired to the input, so each gets its own proposal.
struct ChannelsAnalysis {
    bool stereo = false;  // the channels carry two signals, not one twice
    SignalAnalysis left, right;
    // Both found pulses and want thresholds far enough apart to be set each its own.
    bool thresholdsDiffer = false;
    // What both channels share (polarity, DC offset, shape, dead time) is wanted otherwise.
    bool sharedDiffer = false;
};

ChannelsAnalysis AnalyzeChannels(std::span<const uint8_t> stream, int32_t sourceStep = 1);

// The channels' lines of the report; empty for one signal on both channels.
std::string ChannelsReport(const ChannelsAnalysis& analysis);

}  // namespace vx
