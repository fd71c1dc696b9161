// Two tubes on the two channels: the analysis reports each and proposes a threshold for each
// when their pulses differ.
#include "analysis/channel_analysis.h"

#include <gtest/gtest.h>

#include "support/two_tubes.h"

namespace vx {
namespace {

// Renders the planned clicks as the interleaved bytes AnalyzeChannels takes. Blocks are appended
// whole until the position reaches the planned length, so the result can run somewhat past
// plan.frames.
std::vector<uint8_t> Stream(const test::TwoTubeClicks& clicks, const test::TwoTubePlan& plan) {
    test::TwoTubeStream stream(clicks, plan.leftHeight, plan.rightHeight);
    std::vector<uint8_t> bytes;
    CaptureBlock block;
    while (stream.Position() < plan.frames * kBlockAlign) {
        stream.Next(block);
        bytes.insert(bytes.end(), block.bytes.begin(), block.bytes.begin() + block.byteCount);
    }
    return bytes;
}

TEST(ChannelAnalysis, TubesOfDifferentHeightsEachGetTheirThreshold) {
    test::TwoTubePlan plan;
    // 90 s at 11025 Hz: about 450 clicks on the left and 180 on the right, so 2 % allows roughly 9
    // and 3 miscounts.
    plan.frames = 90 * 11025;
    plan.leftCpm = 300;
    plan.rightCpm = 120;
    plan.leftHeight = 26000;
    plan.rightHeight = 7000;
    const test::TwoTubeClicks clicks = test::PlanClicks(plan);
    const ChannelsAnalysis a = AnalyzeChannels(Stream(clicks, plan));
    ASSERT_TRUE(a.stereo);
    ASSERT_TRUE(a.left.pulsesFound) << a.left.noPulsesReason;
    ASSERT_TRUE(a.right.pulsesFound) << a.right.noPulsesReason;
    // Each proposal counts its own tube's clicks, between that tube's noise and its pulses.
    EXPECT_NEAR(static_cast<double>(a.left.counted), static_cast<double>(clicks.left.size()),
                0.02 * static_cast<double>(clicks.left.size()));
    EXPECT_NEAR(static_cast<double>(a.right.counted), static_cast<double>(clicks.right.size()),
                0.02 * static_cast<double>(clicks.right.size()));
    // 7000 is the height of the right tube's pulses. The two thresholds must fall on opposite
    // sides of it: one above would miss the right tube entirely, which is why a shared value taken
    // from the left would not do.
    EXPECT_GT(a.left.proposal.threshold, 7000);
    EXPECT_LT(a.right.proposal.threshold, 7000);
    EXPECT_GT(a.right.proposal.threshold, 255);
    EXPECT_TRUE(a.thresholdsDiffer);
    const std::string report = ChannelsReport(a);
    EXPECT_NE(
        report.find("--coincidence --left-threshold " + std::to_string(a.left.proposal.threshold) +
                    " --right-threshold " + std::to_string(a.right.proposal.threshold)),
        std::string::npos)
        << report;
}

TEST(ChannelAnalysis, OneSignalOnBothChannelsIsNoPairOfTubes) {
    test::TwoTubePlan plan;
    plan.frames = 30 * 11025;
    plan.leftCpm = 300;
    const test::TwoTubeClicks clicks = test::PlanClicks(plan);
    std::vector<uint8_t> bytes = Stream(clicks, plan);
    // A frame is four bytes, two of left and two of right. Copying the first pair over the second
    // makes both channels identical, so whatever the plan put on the right no longer matters.
    for (size_t f = 0; f + 4 <= bytes.size(); f += 4) {
        bytes[f + 2] = bytes[f];
        bytes[f + 3] = bytes[f + 1];
    }
    const ChannelsAnalysis a = AnalyzeChannels(bytes);
    // Identical channels count as one signal, and the empty report keeps coincidence options from
    // being proposed for a single tube.
    EXPECT_FALSE(a.stereo);
    EXPECT_EQ(ChannelsReport(a), "");
}

}  // namespace
}  // namespace vx
