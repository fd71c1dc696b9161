/*
 * Checks that a printf format is reduced to a short string of conversion letters, and that a set
 * of panel texts keeps an entry only when its letters match those of the default text.
 */
#include "present/panel_texts.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct ConversionCase {
    const char* format;
    const char* conversions;
};

class Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, AreReadInOrder) {
    EXPECT_EQ(FormatConversions(GetParam().format), GetParam().conversions);
}

// %lld gives L, apart from the d of %d and %i, because it takes another argument type. %% takes no
// argument, a width given by * is marked as *, and a lone % at the end as !.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(ConversionCase{" Σ%3.3f [sec] / ( %d [count] )", "fd"},
                      ConversionCase{" Count = %lld", "L"}, ConversionCase{"100%% done %i", "d"},
                      ConversionCase{"%s (%d)", "sd"}, ConversionCase{"no conversions", ""},
                      ConversionCase{"%*d", "*"}, ConversionCase{"cut %", "!"}));

TEST(CheckedPanelTexts, KeepsATranslationWithTheSameConversionsAndRefusesAnyOther) {
    PanelTexts english;
    english.intervalIdle = " Interval %3.3f s";
    english.countMeasuring = " Count = %lld / ( %d s ) ";
    english.minuteLine = "%d   %s   %1.4f\n";                // a string where a count is passed
    english.scaleOver = "Scale over, target %d, really %d";  // one argument too many
    english.logName = " %s.txt (log)";
    // Entries are judged one by one: the two with wrong conversions fall back to the default text,
    // the other three stay.
    const PanelTexts checked = CheckedPanelTexts(english);
    const PanelTexts defaults;
    EXPECT_EQ(checked.intervalIdle, " Interval %3.3f s");
    EXPECT_EQ(checked.countMeasuring, " Count = %lld / ( %d s ) ");
    EXPECT_EQ(checked.logName, " %s.txt (log)");
    EXPECT_EQ(checked.minuteLine, defaults.minuteLine);
    EXPECT_EQ(checked.scaleOver, defaults.scaleOver);
}

}  // namespace
}  // namespace vx
