/*
 * Checks the conversion between UTF-8 and CP932 against fixed byte values, then back again, so
 * that a matching mistake in both directions cannot hide. The remaining tests cover ASCII and
 * input that has no valid conversion.
 */
#include <gtest/gtest.h>

#include <string>

#include "log/cp932.h"

namespace vx {
namespace {

// Each byte becomes two digits and a blank, so the expected strings in the table end in a blank
// too.
std::string Hex(const std::string& s) {
    std::string out;
    char buf[4];
    // As a signed char, 0x81 would be widened to a negative int and print as FFFFFF81.
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

struct Cp932Case {
    const char* utf8;
    const char* bytes;
};

class Cp932Bytes : public ::testing::TestWithParam<Cp932Case> {};

TEST_P(Cp932Bytes, EncodesAsTheLogFormatFixes) {
    const auto c = GetParam();
    EXPECT_EQ(Hex(ToCp932(c.utf8)), c.bytes);
    EXPECT_EQ(FromCp932(ToCp932(c.utf8)), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cp932Bytes,
    ::testing::Values(Cp932Case{"　", "81 40 "}, Cp932Case{"：", "81 46 "},
                      Cp932Case{"～", "81 60 "}, Cp932Case{"μ", "83 CA "},
                      Cp932Case{"ｶｳﾝﾄ", "B6 B3 DD C4 "},
                      Cp932Case{"GM管換算係数", "47 4D 8A C7 8A B7 8E 5A 8C 57 90 94 "},
                      Cp932Case{"定確度", "92 E8 8A 6D 93 78 "},
                      Cp932Case{"入力デバイス", "93 FC 97 CD 83 66 83 6F 83 43 83 58 "},
                      Cp932Case{"までの", "82 DC 82 C5 82 CC "},
                      Cp932Case{"総カウント数", "91 8D 83 4A 83 45 83 93 83 67 90 94 "},
                      Cp932Case{"総時間", "91 8D 8E 9E 8A D4 "}));

TEST(Cp932, AsciiPassesThrough) {
    EXPECT_EQ(ToCp932("Stop [CPM]\r\n"), "Stop [CPM]\r\n");
}

TEST(Cp932, InvalidInputBecomesQuestionMarks) {
    // The literal is split because b is a hex digit and would be taken into the escape.
    EXPECT_EQ(ToCp932("a\xFF"
                      "b"),
              "a?b");
    EXPECT_EQ(FromCp932("a\x81"), "a?");  // a lead byte without its trail
    // A run of invalid bytes gives a single mark, not one for each byte.
    EXPECT_EQ(ToCp932("a\xFF\x80\x80"
                      "b"),
              "a?b");
    // This is valid UTF-8, so the four bytes count as one character and give one mark.
    EXPECT_EQ(ToCp932("\xF0\x9F\x98\x80"), "?");  // an emoji has no CP932 code
}

}  // namespace
}  // namespace vx
