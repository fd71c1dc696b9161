// The Two tubes window's state and texts, from the pass's events.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "session/tubes_view.h"

namespace vx {
namespace {

constexpr int64_t kMinute = 661'500;

CoincidenceStarted Started() {
    CoincidenceStarted e;
    e.time = {2024, 1, 15, 10, 0, 0, 3600};
    e.windowFrames = 2;
    e.delayFrames = 551;
    e.leftThreshold = 9000;
    e.rightThreshold = 4000;
    return e;
}

CoincidenceMinute Minute(int number, ChannelCounts counts, ChannelCounts sinceStart) {
    CoincidenceMinute e;
    e.number = number;
    e.counts = counts;
    e.sinceStart = sinceStart;
    e.windowFrames = 2;
    e.time = {2024, 1, 15, 10, number, 0, 3600};
    return e;
}

TEST(TubesView, ItsTextsFollowTheMeasurement) {
    TubesView v;
    EXPECT_EQ(TubesHeading(v), "Two tubes: Start a measurement to count them");
    for (const TubesRow& r : TubesRows(v)) {
        EXPECT_EQ(r.lastMinute, "-") << r.name;
        EXPECT_EQ(r.sinceStart, "-") << r.name;
    }
    BeginTubes(v, Started());
    EXPECT_EQ(TubesHeading(v),
              "Measuring since 2024-01-15 10:00:00, 0 minutes; window ±2 frames, right delayed "
              "50.0 ms");
    const ChannelCounts first{600, 300, 10, 4, kMinute};
    AddTubesMinute(v, Minute(1, first, first));
    const ChannelCounts second{660, 240, 2, 5, kMinute};
    ChannelCounts both = first;
    both += second;
    AddTubesMinute(v, Minute(2, second, both));
    EXPECT_EQ(TubesHeading(v).substr(0, 48), "Measuring since 2024-01-15 10:00:00, 2 minutes; ");

    // Per hour: a whole minute's count times 60, and since Start over the two minutes.
    const std::array<TubesRow, kTubesRows> rows = TubesRows(v);
    const std::pair<const char*, const char*> expected[] = {{"39600.0 /h", "37800.0 /h"},
                                                            {"14400.0 /h", "16200.0 /h"},
                                                            {"120.0 /h", "360.0 /h"},
                                                            {"300.0 /h", "270.0 /h"},
                                                            {"-180.0 /h", "90.0 /h"}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(rows[i].lastMinute, expected[i].first) << rows[i].name;
        EXPECT_EQ(rows[i].sinceStart, expected[i].second) << rows[i].name;
    }
    // A net below 0 has an interval about it, reaching below 0.
    double low = 0, high = 0;
    ASSERT_EQ(std::sscanf(rows[5].lastMinute.c_str(), "%lf to %lf /h", &low, &high), 2);
    EXPECT_LT(low, -180.0);
    EXPECT_GT(high, -180.0);
    EXPECT_EQ(TubesCountsLine(v),
              "Since Start: left 1260, right 540, coincident 12, by chance 9 measured and 2.6 "
              "expected; thresholds 9000 and 4000");
    // The minutes keep their close in UTC (the clock is an hour east of it).
    ASSERT_EQ(v.minutes.size(), 2u);
    EXPECT_EQ(v.minutes[1].closedAt - v.minutes[0].closedAt, 60);
    EXPECT_EQ(v.minutes[0].closedAt % 86400, 9 * 3600 + 60);

    EndTubes(v);
    EXPECT_EQ(TubesHeading(v).substr(0, 41), "Stopped, measured from 2024-01-15 10:00:0");
    // Start again: nothing of the last measurement stays.
    BeginTubes(v, Started());
    EXPECT_TRUE(v.minutes.empty());
    EXPECT_EQ(v.sinceStart, ChannelCounts{});
    EXPECT_EQ(TubesRows(v)[0].sinceStart, "-");
}

}  // namespace
}  // namespace vx
