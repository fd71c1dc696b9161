/*
 * Gives the matcher pulse frames of two channels and checks how many pairs it finds within a
 * window. The same table runs twice: with both lists in one call, and with one pulse per call,
 * where the match object has to carry unpaired pulses from call to call. The last test covers the
 * queue of waiting frames.
 */
#include "engine/coincidence_matcher.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

struct MatchCase {
    const char* name;
    int32_t window;
    std::vector<int64_t> left, right;
    int32_t pairs;
};

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, EachPulseInAtMostOnePair) {
    const MatchCase& c = GetParam();
    CoincidenceMatch m;
    m.window = c.window;
    EXPECT_EQ(MatchPulses(m, c.left, c.right), c.pairs);
}

TEST_P(Matching, SameCountFedOnePulseAtATime) {
    // The pairs do not depend on where the stream is cut into blocks.
    const MatchCase& c = GetParam();
    CoincidenceMatch m;
    m.window = c.window;
    int32_t pairs = 0;
    size_t l = 0, r = 0;
    while (l < c.left.size() || r < c.right.size()) {
        std::vector<int64_t> oneLeft, oneRight;
        // Pulses go in by time, the left one first on a tie, so neither channel runs ahead of the
        // other.
        if (r == c.right.size() || (l < c.left.size() && c.left[l] <= c.right[r]))
            oneLeft.push_back(c.left[l++]);
        else
            oneRight.push_back(c.right[r++]);
        pairs += MatchPulses(m, oneLeft, oneRight);
    }
    EXPECT_EQ(pairs, c.pairs);
}

// With lefts 0 and 1 and rights 1 and 2, pairing the equal frames would strand 0 and 2. Taking the
// oldest first gives 0 with 1 and 1 with 2.
INSTANTIATE_TEST_SUITE_P(
    Table, Matching,
    ::testing::Values(MatchCase{"OneApart", 1, {10}, {11}, 1},
                      MatchCase{"RightFirst", 1, {11}, {10}, 1},
                      MatchCase{"SameFrame", 1, {10}, {10}, 1},
                      MatchCase{"TwoApart", 1, {10}, {12}, 0},
                      MatchCase{"TwoLeftsOneRight", 1, {10, 11}, {11}, 1},
                      MatchCase{"OneLeftTwoRights", 1, {11}, {10, 12}, 1},
                      MatchCase{"AChainPairsTwice", 1, {0, 2}, {1, 3}, 2},
                      MatchCase{"OldestFirstLeavesRoomForTheNext", 1, {0, 1}, {1, 2}, 2},
                      MatchCase{"WindowZeroWantsTheSameFrame", 0, {5, 9}, {5, 10}, 1},
                      MatchCase{"WideWindow", 10, {100}, {110}, 1},
                      MatchCase{"WideWindowJustOut", 10, {100}, {111}, 0},
                      MatchCase{"OneTubeOnly", 1, {1, 2, 3}, {}, 0}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(PulseQueue, DropsWhatIsOutOfReachAndReusesItsStorage) {
    PulseQueue q;
    for (int64_t f : {1, 5, 9}) q.Push(f);
    // The limit itself stays: 5 is kept and only 1 is dropped.
    q.DropBefore(5);
    ASSERT_FALSE(q.Empty());
    EXPECT_EQ(q.Front(), 5);
    q.DropBefore(100);
    EXPECT_TRUE(q.Empty());
    EXPECT_TRUE(q.frames.empty());
}

}  // namespace
}  // namespace vx
