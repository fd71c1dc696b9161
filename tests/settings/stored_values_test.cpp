/*
 * Checks how integers read from the settings file become working values, and how numbers become
 * text. Out-of-range input is part of the contract: times are clamped, the factor has a floor of
 * 1, the offset wraps to 16 bits, and targets, flags and shapes pass unchanged. The functions are
 * called directly on local tables, so the tests share no state and need no order.
 */
#include "settings/stored_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace vx {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A double holds every int32_t exactly, so whole-number rows, kMax included, can be compared with
// EXPECT_EQ.
struct IntToDouble {
    int32_t in;
    double out;
};

// The first row spells out its type because the loop deduces the element type from it; the bare
// braces after it deduce nothing.
TEST(StoredValues, ZoomIsTheValueReadAndZeroIsHalf) {
    // 0 is how "0.5" reads back; the scope bounds what it draws with any other value itself.
    for (const IntToDouble c :
         {IntToDouble{0, 0.5}, {-1, -1}, {1, 1}, {2, 2}, {7, 7}, {10, 10}, {11, 11}, {kMax, kMax}})
        EXPECT_EQ(ZoomFromFile(c.in), c.out) << c.in;
}

TEST(StoredValues, DeadTimesAndDelayAreKeptUpToTenSeconds) {
    // Acoustic and doublet clicks need dead times of a few ms, beyond the dialog's list.
    for (const IntToDouble c : {IntToDouble{30, 30},
                                {0, 0},
                                {80, 80},
                                {200, 200},
                                {10000, 10000},
                                {10001, 10000},
                                {-10, 0},
                                {kMin, 0},
                                {kMax, 10000}})
        EXPECT_EQ(ToneDeadTimeFromFile(c.in), c.out) << c.in;
    // The stored unit is a thousandth of a millisecond: 456 gives 0.456, and 10000000 just reaches
    // the 10000 ms cap. Scaling can round the last bits, hence EXPECT_DOUBLE_EQ.
    for (const IntToDouble c : {IntToDouble{500, 0.5},
                                {0, 0},
                                {456, 0.456},
                                {1500, 1.5},
                                {5000, 5.0},
                                {10000000, 10000},
                                {kMax, 10000},
                                {-500, 0},
                                {kMin, 0}})
        EXPECT_DOUBLE_EQ(PulseDeadTimeFromFile(c.in), c.out) << c.in;
    for (const IntToDouble c :
         {IntToDouble{5, 5}, {0, 0}, {10, 10}, {20, 20}, {-3, 0}, {kMax, 10000}})
        EXPECT_EQ(TriggerDelayFromFile(c.in), c.out) << c.in;
}

struct IntToInt {
    int32_t in;
    int32_t out;
};

TEST(StoredValues, TargetFlagsAndShapeAreKeptAsRead) {
    for (int32_t v : {10, 37, 100, 0, -5, kMax, kMin}) {
        EXPECT_EQ(TargetFromFile(v), v);
        EXPECT_EQ(FlagFromFile(v), v);
        // A number such as 37 survives the conversion, so code using the shape can't assume it is
        // Tone or Pulse.
        EXPECT_EQ(static_cast<int32_t>(PulseShapeFromFile(v)), v);
    }
    EXPECT_EQ(PulseShapeFromFile(0), PulseShape::Tone);
    EXPECT_EQ(PulseShapeFromFile(1), PulseShape::Pulse);
}

TEST(StoredValues, FactorAndOffset) {
    // Every dose divides by the factor.
    for (const IntToInt c : {IntToInt{150, 150}, {1, 1}, {0, 1}, {-5, 1}, {kMin, 1}, {kMax, kMax}})
        EXPECT_EQ(FactorFromFile(c.in), c.out) << c.in;
    // The low 16 bits are kept as a signed number: 70000 - 65536 = 4464, and 65535 becomes -1.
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
    // Too large a value stops at the int32_t maximum and NaN gives 0, since converting either
    // directly to an integer is undefined.
    EXPECT_EQ(WholeText(1e300), "2147483647");
    EXPECT_EQ(WholeText(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(IntText(-100), "-100");
}

}  // namespace
}  // namespace vx
