/*
 * Decides whether the two channels carry different signals and, if so, analyses each one alone and
 * compares the settings proposed for them. Each channel is first copied onto both sides of a
 * stereo stream, so the ordinary analysis can run on it unchanged. The comparison leaves two
 * flags, which the report turns into the options for counting with two tubes.
 */
#include "analysis/channel_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/capture_format.h"
#include "log/format_text.h"

namespace vx {

namespace {

// Two channels that differ in fewer frames than this carry one signal.
constexpr double kStereoShare = 0.01;
// Thresholds closer than this share of the higher one are the same setting in practice.
constexpr double kThresholdSpread = 0.15;

// The stream with channel `c`'s sample on both sides of every frame.
std::vector<uint8_t> OneChannel(std::span<const uint8_t> stream, int c) {
    // Rounds down to whole frames, so a partial frame at the end is dropped and the loop fills
    // every byte of the output.
    std::vector<uint8_t> out(stream.size() / kBlockAlign * kBlockAlign);
    for (size_t f = 0; f + kBlockAlign <= stream.size(); f += kBlockAlign) {
        const uint8_t* s = stream.data() + f + 2 * c;
        for (int k = 0; k < 2; ++k) {
            out[f + 2 * k] = s[0];
            out[f + 2 * k + 1] = s[1];
        }
    }
    return out;
}

// A frame counts as differing even if its samples are one step apart. Of 11025 frames, 110
// differing are still one signal and 111 are two; an empty stream is never two.
bool TwoSignals(std::span<const uint8_t> stream) {
    int64_t frames = 0, differing = 0;
    for (size_t f = 0; f + kBlockAlign <= stream.size(); f += kBlockAlign, ++frames)
        if (ReadSample(stream.data() + f) != ReadSample(stream.data() + f + 2)) ++differing;
    return frames > 0 &&
           static_cast<double>(differing) > kStereoShare * static_cast<double>(frames);
}

std::string ChannelLine(const char* name, const SignalAnalysis& a) {
    if (!a.pulsesFound) return FormatText("%s: no pulses (%s)\n", name, a.noPulsesReason.c_str());
    return FormatText("%s: %.1f clicks/min, threshold %d, %s\n", name, a.clicksPerMinute,
                      a.proposal.threshold, a.proposal.inverted ? "inverted" : "normal");
}

}  // namespace

ChannelsAnalysis AnalyzeChannels(std::span<const uint8_t> stream, int32_t sourceStep) {
    ChannelsAnalysis a;
    a.stereo = TwoSignals(stream);
    if (!a.stereo) return a;
    a.left = AnalyzeSignal(OneChannel(stream, 0), sourceStep);
    a.right = AnalyzeSignal(OneChannel(stream, 1), sourceStep);
    // The proposals are compared only when both channels have one; otherwise both flags stay
    // false.
    if (!a.left.pulsesFound || !a.right.pulsesFound) return a;
    const ProposedSettings& l = a.left.proposal;
    const ProposedSettings& r = a.right.proposal;
    const double higher = std::max(std::abs(l.threshold), std::abs(r.threshold));
    // The spread is measured against the larger magnitude: 1000 and 1200 differ, as 200 is over
    // 180, while 1000 and 1150 don't, as 150 is under 172.5.
    a.thresholdsDiffer = std::abs(l.threshold - r.threshold) > kThresholdSpread * higher;
    a.sharedDiffer = l.inverted != r.inverted || l.dcOffset != r.dcOffset || l.shape != r.shape ||
                     std::fabs(l.deadTimeMs - r.deadTimeMs) > 1e-9;
    return a;
}

std::string ChannelsReport(const ChannelsAnalysis& a) {
    if (!a.stereo) return "";
    std::string t = "two channels, each on its own:\n";
    t += ChannelLine("  left", a.left);
    t += ChannelLine("  right", a.right);
    // With pulses on one channel only, the report stops at the two channel lines and suggests no
    // options.
    if (!a.left.pulsesFound || !a.right.pulsesFound) return t;
    if (a.sharedDiffer)
        t += "  the channels want a different polarity, DC offset, shape or dead time, which "
             "both share: the left channel's are proposed\n";
    const ProposedSettings& l = a.left.proposal;
    if (a.thresholdsDiffer) {
        t += FormatText("two tubes: --coincidence --left-threshold %d --right-threshold %d",
                        l.threshold, a.right.proposal.threshold);
        // Polarity and offset are shared by both channels, so only the left channel's values are
        // printed.
        t += FormatText(" --polarity %s --dc-offset %d\n", l.inverted ? "inverted" : "normal",
                        l.dcOffset);
    } else {
        t += "two tubes: --coincidence (one threshold serves both)\n";
    }
    return t;
}

}  // namespace vx
