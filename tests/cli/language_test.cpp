/*
 * Checks which language is chosen from the --lang option and three locale variables, passed in as
 * plain arguments so that the real environment plays no part. The first value that is set and not
 * empty decides, in the order option, LC_ALL, LC_MESSAGES, LANG. Japanese is the default and also
 * the answer for C and POSIX; other locales in the table give English.
 */
#include "cli/language.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct LanguageCase {
    const char* option;
    // Null means the variable is unset, "" means it is set but empty.
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language want;
};

TEST(ChooseLanguage, Table) {
    constexpr auto J = Language::Japanese, E = Language::English;
    const LanguageCase cases[] = {
        {"", nullptr, nullptr, nullptr, J},  // nothing set
        {"", "", "", "", J},                 // set but empty
        {"", nullptr, nullptr, "C", J},
        {"", nullptr, nullptr, "POSIX", J},
        {"", nullptr, nullptr, "C.UTF-8", J},
        {"", nullptr, nullptr, "ja_JP.UTF-8", J},
        {"", nullptr, nullptr, "en_GB.UTF-8", E},
        {"", nullptr, nullptr, "de_DE.UTF-8", E},
        {"", nullptr, "ja_JP.UTF-8", "en_US.UTF-8", J},  // LC_MESSAGES before LANG
        {"", "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP", E},  // LC_ALL before both
        {"", "C", nullptr, "fr_FR.UTF-8", J},
        {"en", nullptr, nullptr, "ja_JP.UTF-8", E},  // --lang wins
        {"ja", "de_DE.UTF-8", nullptr, nullptr, J},
    };
    for (const LanguageCase& c : cases)
        EXPECT_EQ(ChooseLanguage(c.option, c.lcAll, c.lcMessages, c.lang), c.want)
            << c.option << " / " << (c.lcAll ? c.lcAll : "-") << " / "
            << (c.lcMessages ? c.lcMessages : "-") << " / " << (c.lang ? c.lang : "-");
}

}  // namespace
}  // namespace vx
