/*
 * Checks the settings text format in memory: a text is parsed into lines, values are looked up by
 * section and key, single values are set, and the lines are written back. Two properties matter
 * throughout: a lookup that finds nothing usable returns the caller's fallback, and an edit leaves
 * the other lines alone apart from their line ends. Names are CP932 bytes, so some cases use
 * characters whose second byte looks like ASCII.
 */
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "log/cp932.h"

namespace vx {
namespace {

struct IntCase {
    const char* value;
    // Empty means that the text holds no number, which is not the same as a parsed 0.
    std::optional<int32_t> expected;
};

class ProfileInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileInt, ReadsMinusAndDigitsUpToTheFirstOtherCharacter) {
    EXPECT_EQ(ParseProfileInt(GetParam().value), GetParam().expected) << GetParam().value;
}

// Reading stops at the first character that is no digit, so "1e9" gives 1 and "0.5" gives 0.
// Numbers beyond 32 bits are held at the nearer limit instead of wrapping. A plus sign, a second
// minus or a blank after the minus leaves no number at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileInt,
    ::testing::Values(IntCase{"8000", 8000}, IntCase{"-100", -100}, IntCase{"0.5", 0},
                      IntCase{"1e9", 1}, IntCase{"  42  ", 42}, IntCase{"12abc", 12},
                      IntCase{"007", 7}, IntCase{"-0", 0}, IntCase{"2147483647", 2147483647},
                      IntCase{"2147483648", 2147483647}, IntCase{"-2147483648", INT32_MIN},
                      IntCase{"-99999999999999999999999", INT32_MIN},
                      IntCase{"99999999999999999999999999999999", INT32_MAX}, IntCase{"", {}},
                      IntCase{"-", {}}, IntCase{"abc", {}}, IntCase{"+5", {}}, IntCase{"- 5", {}},
                      IntCase{"--5", {}}));

TEST(IniText, ReadsEitherLineEndAndWritesCrLf) {
    const IniText lf = ParseIni("[A]\nx=1\ny=2");
    const IniText crlf = ParseIni("[A]\r\nx=1\r\ny=2\r\n");
    EXPECT_EQ(lf.lines, crlf.lines);
    EXPECT_EQ(IniInt(lf, "A", "y", -1), 2);
    // The last line had no line end and gets one here, while an empty text stays empty.
    EXPECT_EQ(SerializeIni(lf), "[A]\r\nx=1\r\ny=2\r\n");
    EXPECT_EQ(SerializeIni(ParseIni("")), "");
}

TEST(IniText, NamesIgnoreAsciiCaseAndBlanks) {
    const IniText ini = ParseIni("  [ setting ]  \r\n  Key One \t=\t 17 \r\n");
    EXPECT_EQ(IniInt(ini, "SETTING", "key one", -1), 17);
    EXPECT_EQ(IniInt(ini, "Setting", "KEY ONE ", -1), 17);
    EXPECT_EQ(IniValue(ini, "SETTING", "KEY ONE"), "17");
    // The whole name has to match; a longer one with the same beginning is another section.
    EXPECT_EQ(IniInt(ini, "SETTINGS", "key one", -1), -1);
}

TEST(IniText, DoubleByteCharactersAreNotCaseFolded) {
    // "ア" is 0x83 0x41 and "ヂ" 0x83 0x61: their second bytes are "A" and "a".
    const std::string a = ToCp932("ア");
    // Folding case byte by byte would turn 0x61 into 0x41 and make this key equal to the other
    // one.
    const std::string small = ToCp932("ヂ");
    ASSERT_EQ(a, "\x83\x41");
    ASSERT_EQ(small, "\x83\x61");
    const IniText ini = ParseIni("[S]\r\n" + small + "=5\r\n");
    EXPECT_EQ(IniInt(ini, "S", a, -1), -1);
    EXPECT_EQ(IniInt(ini, "S", small, -1), 5);
}

TEST(IniText, SectionNameMayEndInABracketByte) {
    // "ゾ" is 0x83 0x5D: its second byte is "]".
    const std::string zo = ToCp932("ゾ");
    ASSERT_EQ(zo, "\x83\x5D");
    // Ending the name at the first 0x5D byte would cut both headers down to 0x83, and the two
    // sections could not be told apart.
    const IniText ini = ParseIni("[" + zo + "X]\r\nk=3\r\n[" + zo + "]\r\nk=4\r\n");
    EXPECT_EQ(IniInt(ini, zo + "X", "k", -1), 3);
    EXPECT_EQ(IniInt(ini, zo, "k", -1), 4);
}

TEST(IniText, MissingSectionKeyOrNumberGivesTheFallback) {
    const IniText ini = ParseIni(
        "top=1\r\n[A]\r\nempty=\r\nword=abc\r\nnoequals\r\n;k=9\r\n#k=9\r\n[broken\r\nk=2\r\n");
    EXPECT_EQ(IniInt(ini, "", "top", -1), -1);  // a key before any section is in none
    EXPECT_EQ(IniInt(ini, "A", "empty", -1), -1);
    EXPECT_EQ(IniInt(ini, "A", "word", -1), -1);
    EXPECT_EQ(IniInt(ini, "A", "noequals", -1), -1);
    // A comment line is no key, even when asked for together with its mark.
    EXPECT_EQ(IniInt(ini, "A", ";k", -1), -1);
    EXPECT_EQ(IniInt(ini, "B", "k", -1), -1);
    // A header without its "]" is no header: the key stays in the section before it.
    EXPECT_EQ(IniInt(ini, "A", "k", -1), 2);
}

TEST(IniText, TheFirstOfDuplicatesIsReadAndSet) {
    IniText ini = ParseIni("[A]\r\nk=1\r\nk=2\r\n[B]\r\n[a]\r\nk=3\r\nonly=4\r\n");
    EXPECT_EQ(IniInt(ini, "A", "k", -1), 1);
    // The first [A] lacks this key, so the search goes on into [a], which counts as the same
    // section.
    EXPECT_EQ(IniInt(ini, "A", "only", -1), 4);
    // Setting changes the line that reading finds, even in the second section of that name. A key
    // found in neither is added to the first one, before [B].
    SetIniValue(ini, "A", "k", "7");
    SetIniValue(ini, "A", "only", "8");
    SetIniValue(ini, "A", "new", "9");
    EXPECT_EQ(SerializeIni(ini), "[A]\r\nk=7\r\nk=2\r\nnew=9\r\n[B]\r\n[a]\r\nk=3\r\nonly=8\r\n");
}

// A hand-written file: comments, blank lines, foreign sections and keys, odd spacing.
constexpr const char* kHandWritten =
    "; my counter at home\r\n"
    "\r\n"
    "[Other]\r\n"
    "colour = blue\r\n"
    "\r\n"
    "[setting]\r\n"
    "   threshold   =  1200   \r\n"
    "; the factor of the tube\r\n"
    "factor=150\r\n"
    "\r\n"
    "[Last]\n"
    "x=1";

TEST(IniText, SettingKeepsEveryOtherLineAndTheKeysPlace) {
    IniText ini = ParseIni(kHandWritten);
    // The text before the "=" stays as written and everything after it is replaced, trailing
    // blanks included.
    SetIniValue(ini, "SETTING", "THRESHOLD", "-5");
    // A new key goes after the section's last line that is not blank, so the blank line still
    // stands before [Last].
    SetIniValue(ini, "SETTING", "delay", "5");
    SetIniValue(ini, "Other", "colour", "red");
    // A new section goes to the end of the text; the key set next still lands in [Last], ahead of
    // it.
    SetIniValue(ini, "NEW", "k", "v");
    SetIniValue(ini, "Last", "y", "2");
    EXPECT_EQ(SerializeIni(ini),
              "; my counter at home\r\n"
              "\r\n"
              "[Other]\r\n"
              "colour =red\r\n"
              "\r\n"
              "[setting]\r\n"
              "   threshold   =-5\r\n"
              "; the factor of the tube\r\n"
              "factor=150\r\n"
              "delay=5\r\n"
              "\r\n"
              "[Last]\r\n"
              "x=1\r\n"
              "y=2\r\n"
              "[NEW]\r\n"
              "k=v\r\n");
    EXPECT_EQ(IniInt(ini, "setting", "threshold", 0), -5);
}

TEST(IniText, ANewKeyInAnEmptySectionFollowsItsHeader) {
    IniText ini = ParseIni("[A]\r\n[B]\r\nb=1\r\n");
    // With no lines in the section, the header itself is the place to insert after.
    SetIniValue(ini, "A", "a", "1");
    EXPECT_EQ(SerializeIni(ini), "[A]\r\na=1\r\n[B]\r\nb=1\r\n");
}

TEST(IniText, AValueMayHoldAnEqualsSign) {
    IniText ini = ParseIni("[A]\r\npath=a=b\r\n");
    // The first "=" alone separates key and value.
    EXPECT_EQ(IniValue(ini, "A", "path"), "a=b");
    SetIniValue(ini, "A", "path", "c=d");
    EXPECT_EQ(ini.lines[1], "path=c=d");
}

}  // namespace
}  // namespace vx
