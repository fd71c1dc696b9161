#include "settings/stored_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace vx {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct IntToDouble {
    int32_t in;
    double out;
};

TEST(StoredValues, ZoomKeepsWhatTheZoomButtonsWalkAndBoundsTheRest) {
    // 0 is how "0.5" reads back; 6..9 are kept as the buttons handle them (7: "+" 10, "-" 5).
    for (const IntToDouble c : {IntToDouble{0, 0.5},
                                {-1, 0.5},
                                {kMin, 0.5},
                                {1, 1},
                                {2, 2},
                                {5, 5},
                                {7, 7},
                                {10, 10},
                                {11, 10},
                                {1000000000, 10},
                                {kMax, 10}})
        EXPECT_EQ(ZoomFromFile(c.in), c.out) << c.in;
}

TEST(StoredValues, DeadTimesAndDelayStayInTheRangesTheControlsOffer) {
    for (const IntToDouble c :
         {IntToDouble{30, 30}, {0, 0}, {80, 80}, {-10, 0}, {200, 80}, {kMin, 0}, {kMax, 80}})
        EXPECT_EQ(ToneDeadTimeFromFile(c.in), c.out) << c.in;
    for (const IntToDouble c : {IntToDouble{500, 0.5},
                                {0, 0},
                                {1000, 1.0},
                                {456, 0.456},
                                {-500, 0},
                                {5000, 1.0},
                                {kMin, 0}})
        EXPECT_DOUBLE_EQ(PulseDeadTimeFromFile(c.in), c.out) << c.in;
    for (const IntToDouble c : {IntToDouble{5, 5}, {0, 0}, {10, 10}, {-3, 0}, {20, 10}})
        EXPECT_EQ(TriggerDelayFromFile(c.in), c.out) << c.in;
}

struct IntToInt {
    int32_t in;
    int32_t out;
};

TEST(StoredValues, TargetBecomesTheNearestListedCountHalfwayGoingUp) {
    for (const IntToInt c :
         {IntToInt{10, 10}, {20, 20},     {50, 50},  {100, 100}, {200, 200}, {500, 500},
          {1000, 1000},     {37, 50},     {34, 20},  {35, 50},   {15, 20},   {14, 10},
          {0, 10},          {-5, 10},     {75, 100}, {150, 200}, {350, 500}, {749, 500},
          {750, 1000},      {kMax, 1000}, {kMin, 10}})
        EXPECT_EQ(TargetFromFile(c.in), c.out) << c.in;
}

TEST(StoredValues, FactorFlagsShapeAndOffset) {
    for (const IntToInt c : {IntToInt{150, 150}, {1, 1}, {0, 1}, {-5, 1}, {kMin, 1}, {kMax, kMax}})
        EXPECT_EQ(FactorFromFile(c.in), c.out) << c.in;
    for (const IntToInt c : {IntToInt{0, 0}, {1, 1}, {2, 1}, {-1, 0}, {kMax, 1}})
        EXPECT_EQ(FlagFromFile(c.in), c.out) << c.in;
    EXPECT_EQ(PulseShapeFromFile(0), PulseShape::Tone);
    EXPECT_EQ(PulseShapeFromFile(1), PulseShape::Pulse);
    EXPECT_EQ(PulseShapeFromFile(2), PulseShape::Pulse);
    EXPECT_EQ(PulseShapeFromFile(-1), PulseShape::Tone);
    for (const IntToInt c : {IntToInt{-100, -100},
                             {32767, 32767},
                             {-32768, -32768},
                             {32768, -32768},
                             {70000, 4464},
                             {-70000, -4464},
                             {65535, -1}})
        EXPECT_EQ(DcOffsetFromFile(c.in), c.out) << c.in;
}

TEST(StoredValues, TextsTruncateTowardZero) {
    EXPECT_EQ(ZoomText(0.5), "0.5");
    EXPECT_EQ(ZoomText(10), "10");
    EXPECT_EQ(ZoomText(7.9), "7");
    EXPECT_EQ(WholeText(37.9), "37");
    EXPECT_EQ(WholeText(-3.7), "-3");
    EXPECT_EQ(WholeText(0.4567 * 1000), "456");
    EXPECT_EQ(WholeText(1e300), "2147483647");
    EXPECT_EQ(WholeText(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(IntText(-100), "-100");
}

}  // namespace
}  // namespace vx
