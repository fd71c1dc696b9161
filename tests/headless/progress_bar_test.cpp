/*
 * Checks the progress text as a plain function of its numbers, and the drawing by pointing a
 * ProgressBar at a stream in memory. The drawing tests compare the exact bytes, with the carriage
 * returns and erase codes that move the bar on and off its line.
 */
#include "headless/progress_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace vx {

namespace {

// Counts are blocks of 0.1 s, so 36000 is an hour. 18000 blocks are 1800 s of sound; done in 0.5 s
// of wall time, that is 3600x. With no wall time the speed is left out. Percent and bar round
// down, so 35999 of 36000 shows 99% and 19 of 20 cells.
struct ProgressCase {
    int64_t done, total;
    double wallSeconds;
    const char* text;
};

class ProgressTextTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTextTest, ShowsPercentSoundTimeAndSpeed) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(ProgressText(c.done, c.total, c.wallSeconds), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressTextTest,
    ::testing::Values(
        ProgressCase{0, 36000, 0.0, "  0% [                    ] 00:00:00 / 01:00:00"},
        ProgressCase{18000, 36000, 0.5, " 50% [##########          ] 00:30:00 / 01:00:00  3600x"},
        ProgressCase{35999, 36000, 3599.9, " 99% [################### ] 00:59:59 / 01:00:00  1x"},
        ProgressCase{36000, 36000, 0.72, "100% [####################] 01:00:00 / 01:00:00  5000x"},
        // A count beyond the end (a last short block) or a length unknown stays in range.
        ProgressCase{36001, 36000, 0.0, "100% [####################] 01:00:00 / 01:00:00"},
        ProgressCase{5, 0, 0.0, "100% [####################] 00:00:00 / 00:00:00"},
        ProgressCase{864000, 864000, 17.28,
                     "100% [####################] 24:00:00 / 24:00:00  5000x"}));

// Hours take at least two digits and grow as needed, without wrapping into days.
TEST(SoundTimeText, GoesPastNinetyNineHours) {
    EXPECT_EQ(SoundTimeText(0), "00:00:00");
    EXPECT_EQ(SoundTimeText(3661), "01:01:01");
    EXPECT_EQ(SoundTimeText(360000), "100:00:00");
}

class ProgressBarTest : public ::testing::Test {
  protected:
    ProgressBarTest() : out(open_memstream(&buffer, &size)) {}
    ~ProgressBarTest() override {
        std::fclose(out);
        std::free(buffer);
    }
    std::string Written() {
        std::fflush(out);
        return std::string(buffer, size);
    }
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out;
};

TEST_F(ProgressBarTest, DrawsAtMostFourTimesASecond) {
    ProgressBar bar(out, true, 36000);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t b = 1; b <= 36000; ++b) bar.Update(b);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string text = Written();
    const auto draws = std::count(text.begin(), text.end(), '\r');
    EXPECT_GE(draws, 1);
    // The limit follows the measured time, so a slow machine is allowed more draws: one at once,
    // then four for each second.
    EXPECT_LE(draws, 1 + static_cast<long>(seconds * 4));
    EXPECT_EQ(text.rfind("\r  0% [", 0), 0u) << text;
}

TEST_F(ProgressBarTest, ClearsItsLineOnlyWhenShown) {
    ProgressBar bar(out, true, 100);
    bar.Clear();
    EXPECT_EQ(Written(), "");
    bar.Update(50);
    bar.Clear();
    // The carriage return goes to the start of the line and the escape code erases to its end.
    EXPECT_EQ(Written().substr(Written().rfind('\r')), "\r\033[K");
}

TEST_F(ProgressBarTest, StepsAsideForALineAndComesBack) {
    ProgressBar bar(out, true, 36000);
    bar.Restore();
    EXPECT_EQ(Written(), "");
    bar.Update(18000);
    const std::string drawn = Written();
    ASSERT_EQ(drawn.rfind("\r 50% [##########", 0), 0u) << drawn;
    bar.Clear();
    std::fputs("a line\n", out);
    bar.Restore();
    // Restore repeats the last text byte for byte, speed included, and does not wait for the next
    // quarter second.
    EXPECT_EQ(Written(), drawn + "\r\033[Ka line\n" + drawn);
    // Once finished, it is off the line and stays off.
    bar.Finish();
    bar.Update(36000);
    bar.Restore();
    EXPECT_EQ(Written(), drawn + "\r\033[Ka line\n" + drawn + "\r\033[K");
}

TEST_F(ProgressBarTest, WritesNothingWhenOff) {
    ProgressBar bar(out, false, 100);
    bar.Update(50);
    bar.Clear();
    EXPECT_FALSE(bar.enabled());
    EXPECT_EQ(Written(), "");
}

}  // namespace

}  // namespace vx
