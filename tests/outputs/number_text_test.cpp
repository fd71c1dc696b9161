#include "outputs/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log/temp_folder.h"

namespace vx {
namespace {

struct DecimalCase {
    double value;
    const char* text;
};

class Decimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(Decimal, FourDecimalsOrFourSignificantDigitsWithoutTrailingZeros) {
    EXPECT_EQ(DecimalText(GetParam().value), GetParam().text);
    // The JSON outputs carry the number this text reads.
    EXPECT_EQ(RoundedTo(GetParam().value), std::strtod(GetParam().text, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decimal,
    ::testing::Values(DecimalCase{121.0, "121"}, DecimalCase{100.4026, "100.4026"},
                      DecimalCase{100.40000001, "100.4"}, DecimalCase{0.80666666, "0.8067"},
                      DecimalCase{0.0, "0"}, DecimalCase{-0.0, "0"}, DecimalCase{-2.5, "-2.5"},
                      DecimalCase{0.99999, "1"}, DecimalCase{661200.0, "661200"},
                      // Low dose rates: N = 1 at the factor 150 has 0.000168778 as its lower bound.
                      DecimalCase{0.0253178 / 150, "0.0001688"}, DecimalCase{0.05123456, "0.05123"},
                      DecimalCase{0.0099999, "0.01"}, DecimalCase{-0.00001234567, "-0.00001235"},
                      DecimalCase{1e-40, "0"}));

TEST(Decimal, KeepsThePointWhateverTheLocale) {
    // A German locale made for the test (glibc's localedef, into a folder of its own), which
    // writes 0,5: the files must not follow it.
    test::TempFolder folder;
    const std::string made = folder.File("de_DE.UTF-8");
    const std::string command = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE";
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", folder.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    EXPECT_STREQ(printed, "0,5");  // the locale is in force
    EXPECT_EQ(DecimalText(100.4), "100.4");
    EXPECT_EQ(DecimalText(0.8067), "0.8067");
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");
}

TEST(IsoTime, WritesTheOffsetOfTheZone) {
    EXPECT_EQ(IsoTime({2026, 1, 2, 3, 5, 5}), "2026-01-02T03:05:05+00:00");
    EXPECT_EQ(IsoTime({2026, 7, 2, 3, 5, 5, 7200}), "2026-07-02T03:05:05+02:00");
    EXPECT_EQ(IsoTime({2026, 7, 2, 3, 5, 5, -(3 * 3600 + 1800)}), "2026-07-02T03:05:05-03:30");
    EXPECT_EQ(IsoTime({2026, 7, 2, 23, 59, 59, 5 * 3600 + 45 * 60}), "2026-07-02T23:59:59+05:45");
}

}  // namespace
}  // namespace vx
