// The counting plateau of a few clicks whose heights leave a gap: the flat stretch over the gap
// is no plateau when a stretch below it, nearly as wide, counts the low clicks too.
#include "analysis/count_plateau.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/capture_format.h"

namespace vx {
namespace {

// Short pulses of two heights on a quiet baseline, `low` of them small, `high` tall.
std::vector<int16_t> TwoHeights(int low, int high, int16_t small, int16_t tall) {
    std::vector<int16_t> view(static_cast<size_t>(40 * kSampleRate), 0);
    std::mt19937 random(3);
    std::vector<int16_t> heights(static_cast<size_t>(low), small);
    heights.insert(heights.end(), static_cast<size_t>(high), tall);
    std::shuffle(heights.begin(), heights.end(), random);
    size_t at = 2000;
    for (const int16_t h : heights) {
        view[at] = static_cast<int16_t>(h / 2);
        view[at + 1] = h;
        view[at + 2] = static_cast<int16_t>(h / 2);
        at += static_cast<size_t>(std::uniform_int_distribution<int>(3000, 12000)(random));
    }
    return view;
}

TEST(CountPlateau, AGapInTheHeightsOfFewClicksIsNoPlateau) {
    struct Case {
        const char* name;
        int low, high;
        int16_t small, tall;
        int64_t expected;
    };
    const std::vector<Case> cases{
        // The clicks of 1200 and of 12000 are all counted; over the gap only the tall ones.
        {"a few low clicks", 8, 20, 1200, 12000, 28},
        // One low click in many is no population of its own: the widest stretch stands.
        {"one low click", 1, 27, 1200, 12000, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> view = TwoHeights(c.low, c.high, c.small, c.tall);
        const CountPlateau p = FindCountPlateau(view, 0, LevelLadder(200, 11000, 48));
        ASSERT_TRUE(p.found);
        EXPECT_EQ(p.ladder[p.chosen].counted, c.expected);
    }
}

}  // namespace
}  // namespace vx
